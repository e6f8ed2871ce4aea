// The activity-log entries of the capture tools.
#include <gtest/gtest.h>

#include "core/async/clock.h"
#include "core/di/core_providers.h"
#include "core/events/event_bus.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/capture_tools/di/capture_tools_providers.h"
#include "features/capture_tools/presentation/providers/capture_tool_event_notifier.h"
#include "features/capture_tools/presentation/providers/capture_tools_user_event_log_bridge.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

// The part of a log entry that the cases compare as a whole. Source and timestamp are left out
// because they are checked separately.
struct LoggedEntry {
    QString title;
    QString message;
    std::optional<QString> details;
    UserEventLogSeverity severity;
    bool operator==(const LoggedEntry&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LoggedEntry. Without it a failed comparison would print raw bytes.
void PrintTo(const LoggedEntry& e, std::ostream* os) {
    *os << e.title.toStdString() << " | " << e.message.toStdString() << " | "
        << e.details.value_or("<none>").toStdString();
}

class CaptureToolsLogBridgeTest : public ::testing::Test {
protected:
    // The order counts: the log must be overridden before the bridge is read, or the bridge would
    // be set up with another log than the one the tests inspect. Reading the provider is what
    // brings the bridge to life.
    void SetUp() override {
        container.overrideWith(userEventLogProvider, log);
        container.read(captureToolsUserEventLogBridgeProvider);
    }
    // New entries go to the front of the log. The source is checked here, so each test that reads
    // an entry this way covers it.
    LoggedEntry newest() const {
        const UserEventLogEntry& e = log->entries().front();
        EXPECT_EQ(e.source, "Capture Tools");
        return {e.title, e.message, e.details, e.severity};
    }
    CaptureToolEventNotifier& events() { return container.read(captureToolEventProvider); }

    // Stands still unless moved, so timestamps can be compared exactly. It is declared before the
    // log, which is built from it.
    ManualClock clock{QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9))};
    std::shared_ptr<UserEventLogNotifier> log = std::make_shared<UserEventLogNotifier>(clock);
    ProviderContainer container;
};

// The path is split into a name for the message and a folder for the details. A bare name or a
// file in the root gives no details, backslashes become slashes, and "/m/", having no file name,
// is shown whole. Failure texts lose the "Exception: " prefix and everything after the first line;
// a blank one is replaced by a pointer to the app log.
TEST_F(CaptureToolsLogBridgeTest, EachEventBecomesOneEntry) {
    using Sev = UserEventLogSeverity;
    struct Case {
        std::function<void(CaptureToolEventNotifier&)> report;
        LoggedEntry entry;
    };
    const std::vector<Case> cases{
        {[](auto& e) { e.snapshotSaved("/home/u/Pictures/image_2025-03-07T14-05-09.png"); },
         {"Snapshot saved", "Snapshot image_2025-03-07T14-05-09.png saved.", "Saved to /home/u/Pictures.",
          Sev::info}},
        {[](auto& e) { e.snapshotSaved("/image.jpg"); },
         {"Snapshot saved", "Snapshot image.jpg saved.", {}, Sev::info}},
        // Kept, but without its description: a warning that says why.
        {[](auto& e) {
             e.snapshotSaved("/m/image.raw",
                             "Its description image.txt could not be written: File too large.");
         },
         {"Snapshot saved", "Snapshot image.raw saved.",
          "Saved to /m. Its description image.txt could not be written: File too large.", Sev::warning}},
        {[](auto& e) { e.recordingSaved("C:\\media\\video_1.avi"); },
         {"Recording saved", "Recording video_1.avi saved.", "Saved to C:/media.", Sev::info}},
        {[](auto& e) { e.recordingSaved("video_1.avi"); },
         {"Recording saved", "Recording video_1.avi saved.", {}, Sev::info}},
        {[](auto& e) { e.recordingSaved("/m/"); },
         {"Recording saved", "Recording /m/ saved.", "Saved to /m.", Sev::info}},
        {[](auto& e) { e.snapshotFailed("Exception: Failed to capture snapshot: disk full\nat line 2"); },
         {"Snapshot failed", "Snapshot could not be captured.", "Failed to capture snapshot: disk full",
          Sev::warning}},
        {[](auto& e) { e.recordingFailed("  "); },
         {"Recording failed", "Video recording did not complete.", "See app log for details.", Sev::warning}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.message.toStdString());
        // The cases share one log that keeps growing, so the count is taken afresh to show that
        // each report adds exactly one entry.
        const auto before = log->entries().size();
        c.report(events());
        ASSERT_EQ(log->entries().size(), before + 1);
        EXPECT_EQ(newest(), c.entry);
        EXPECT_EQ(log->entries().front().timestamp, clock.now());
    }
}

// Equal reports are not merged: the second failure is an event of its own, although nothing in its
// text differs from the first.
TEST_F(CaptureToolsLogBridgeTest, TwoEqualFailuresGiveTwoEntries) {
    events().recordingFailed("Failed to stop video recording: General error");
    events().recordingFailed("Failed to stop video recording: General error");
    ASSERT_EQ(log->entries().size(), 2);
    EXPECT_EQ(log->entries()[0].details, "Failed to stop video recording: General error");
    EXPECT_EQ(log->entries()[1].details, "Failed to stop video recording: General error");
}

TEST_F(CaptureToolsLogBridgeTest, ARecordingStartOnTheBusKeepsItsOwnTime) {
    // Five hours before the fixture's clock, so an entry stamped on arrival would show 14:05:09
    // instead of 09:00:01.
    const QDateTime started(QDate(2026, 3, 7), QTime(9, 0, 1));
    EventBus::instance().publish(std::make_shared<const CaptureToolRecordingStartedEvent>(
        QStringLiteral("/home/u/Videos/video_2026-03-07T09-00-01.avi"), started));
    ASSERT_TRUE(waitUntil([&] { return !log->entries().isEmpty(); }));
    EXPECT_EQ(newest(), (LoggedEntry{"Recording started", "Recording video_2026-03-07T09-00-01.avi.",
                                     "Saved to /home/u/Videos.", UserEventLogSeverity::info}));
    EXPECT_EQ(log->entries().front().timestamp, started);

    // Gone with its provider: nothing more is heard.
    container.disposeAll();
    EventBus::instance().publish(
        std::make_shared<const CaptureToolRecordingStartedEvent>(QStringLiteral("/x/y.avi")));
    // Lets pending events run first; without this a late entry could slip past the count below.
    // The log can still be read because the fixture holds its own pointer to it.
    settle();
    EXPECT_EQ(log->entries().size(), 1);
}

}  // namespace
}  // namespace zv::test
