/*
 * Checks the activity log panel together with the notifier it shows and the bridges that feed it.
 * The tests that show a panel build it on a ProviderContainer of their own, record through that
 * container's notifier or let a bridge do so, and then read the panel's labels and tiles. The
 * longest path runs through TestCameraBridge: an event published on the bus becomes a log entry,
 * and the entry becomes a tile. The bus is a shared instance outside the container, so a bridge
 * must end its subscription itself.
 */
#include <cmath>

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "app/providers/user_event_log_bridge_provider.h"
#include "core/events/event_bus.h"
#include "features/activity_log/domain/utils/user_event_log_text_helpers.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/activity_log/presentation/widgets/activity_log_content.h"
#include "features/activity_log/presentation/widgets/line_height_text.h"
#include "presentation/widgets/buttons/themed_text_button.h"
#include "support/test_support.h"

using namespace zv;

namespace {

class CameraFailedEvent : public BaseEvent {
public:
    // The parameters have the members' names; inside the parentheses of each initializer the name
    // means the parameter, so the argument is moved into the member.
    CameraFailedEvent(QString operation, QString reason)
        : operation(std::move(operation)), reason(std::move(reason)) {}
    QString typeName() const override { return QStringLiteral("CameraFailedEvent"); }
    QString operation;
    QString reason;
};

// A feature bridge as features write them: listens on the bus while it exists.
class TestCameraBridge : public QObject {
public:
    // Subscribing happens in the constructor, so creating the bridge is enough to start it and no
    // further call is needed. An event published before that leaves no entry.
    explicit TestCameraBridge(ProviderContainer& c) : log_(c.read(userEventLogProvider)) {
        // The bridge passes itself as the subscription's owner, because the handler captures this
        // and must not run once the bridge is gone. The entry takes the event's own timestamp, so
        // it shows when the failure happened and not when it was recorded.
        EventBus::instance().on<CameraFailedEvent>(this, [this](std::shared_ptr<const CameraFailedEvent> e) {
            log_.record(QStringLiteral("The camera stopped during %1.")
                            .arg(humanizeUserEventIdentifier(e->operation).toLower()),
                        UserEventLogSeverity::error, QStringLiteral("Local Camera"),
                        QStringLiteral("Camera failed"), compactUserEventReason(e->reason), e->timestamp());
        });
    }

private:
    // Held by reference, so the notifier has to outlive the bridge.
    UserEventLogNotifier& log_;
};

inline const Provider<TestCameraBridge> localCameraUserEventLogBridgeProvider{
    [](ProviderContainer& c) { return std::make_shared<TestCameraBridge>(c); },
    "localCameraUserEventLogBridgeProvider"};

}  // namespace

// Only a count of 1 takes the singular; 0 is worded as a plural.
TEST(ActivityLogContent, CountTextTable) {
    EXPECT_EQ(ActivityLogContent::countText(0), QStringLiteral("0 activity updates"));
    EXPECT_EQ(ActivityLogContent::countText(1), QStringLiteral("1 activity update"));
    EXPECT_EQ(ActivityLogContent::countText(12), QStringLiteral("12 activity updates"));
}

TEST(ActivityLogContent, EmptyStateDisablesClearAndEntriesShowNewestFirst) {
    ProviderContainer c;
    ActivityLogContent panel(c);
    panel.resize(500, ActivityLogContent::kHeight);
    panel.show();
    EXPECT_EQ(panel.height(), 240);
    EXPECT_EQ(panel.accessibleName(), QStringLiteral("Activity log"));
    EXPECT_EQ(panel.countLabel()->text(), QStringLiteral("0 activity updates"));
    EXPECT_TRUE(panel.isShowingEmptyState());
    EXPECT_FALSE(panel.clearButton()->isEnabled());
    EXPECT_EQ(panel.clearButton()->accessibleName(), QStringLiteral("Clear activity log"));

    // The same notifier the panel shows. Both records come after the panel was built, so the new
    // count and tiles prove that it follows changes and does not just read the log once.
    auto& log = c.read(userEventLogProvider);
    const QDateTime at(QDate(2026, 3, 4), QTime(9, 5, 7));
    log.record(QStringLiteral("Saved."), UserEventLogSeverity::info, QStringLiteral("OS Profile"),
               QStringLiteral("Profile saved"), std::nullopt, at);
    log.record(QStringLiteral("Update failed."), UserEventLogSeverity::error, QStringLiteral("Firmware"),
               QStringLiteral("Firmware"), QStringLiteral("timeout"), at.addSecs(60));
    EXPECT_EQ(panel.countLabel()->text(), QStringLiteral("2 activity updates"));
    EXPECT_FALSE(panel.isShowingEmptyState());
    EXPECT_TRUE(panel.clearButton()->isEnabled());
    // The second record is 60 seconds later, 09:06:07 against 09:05:07, and stands first. A tile's
    // lines are time and source, title, message and, where the entry has them, details: four lines
    // for the failed update, three for the saved profile, which was recorded with std::nullopt.
    const auto tiles = panel.tiles();
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_EQ(tiles[0]->textLines(),
              (QStringList{QStringLiteral("09:06:07 Firmware"), QStringLiteral("Firmware"),
                           QStringLiteral("Update failed."), QStringLiteral("timeout")}));
    EXPECT_EQ(tiles[1]->textLines(),
              (QStringList{QStringLiteral("09:05:07 OS Profile"), QStringLiteral("Profile saved"),
                           QStringLiteral("Saved.")}));

    // Clicking goes the whole way from the button to the notifier and back: the log is emptied,
    // and the panel returns to its empty state with the button disabled again.
    QTest::mouseClick(panel.clearButton(), Qt::LeftButton);
    EXPECT_TRUE(log.entries().isEmpty());
    EXPECT_TRUE(panel.isShowingEmptyState());
    EXPECT_FALSE(panel.clearButton()->isEnabled());
}

TEST(UserEventLogBridgeRegistry, CreatesAddedBridgesInTheFixedOrderAndReportsTheMissing) {
    ProviderContainer c;
    auto& registry = c.read(userEventLogBridgeRegistryProvider);
    QStringList created;
    // The inner lambda copies name, since the reference is to a temporary that is gone by the time
    // the registry calls the factory. The list is captured by reference, so every factory appends
    // to the one the test reads.
    auto factory = [&](const QString& name) {
        return [&created, name](ProviderContainer&) { created << name; };
    };
    registry.add(QStringLiteral("simulationUserEventLogBridgeProvider"),
                 factory(QStringLiteral("simulation")));
    registry.add(QStringLiteral("extraBridgeProvider"), factory(QStringLiteral("extra")));
    registry.add(QStringLiteral("appUpdateUserEventLogBridgeProvider"), factory(QStringLiteral("appUpdate")));
    // Missing: the fixed order's names not added, in that order; a name outside it is never missing.
    QStringList missing = UserEventLogBridgeRegistry::bridgeOrder();
    missing.removeOne(QStringLiteral("simulationUserEventLogBridgeProvider"));
    missing.removeOne(QStringLiteral("appUpdateUserEventLogBridgeProvider"));
    EXPECT_EQ(registry.missingNames().join(u' ').toStdString(), missing.join(u' ').toStdString());

    // Reading this provider is what runs the factories. They were added as simulation, extra,
    // appUpdate but run as appUpdate, simulation, extra: names in the fixed order come first, in
    // that order, and a name outside it follows.
    const auto& bridge = c.read(appUserEventLogBridgeProvider);
    EXPECT_EQ(created, (QStringList{QStringLiteral("appUpdate"), QStringLiteral("simulation"),
                                    QStringLiteral("extra")}));
    EXPECT_EQ(bridge.activeBridges().size(), 3);
}

TEST(ActivityLogContent, ShowsAnEntryRecordedByABridgeFromABusEvent) {
    ProviderContainer c;
    // The bridge is added before the provider below is read, because that read is what creates the
    // added bridges. Publishing comes last, when the subscription exists.
    c.read(userEventLogBridgeRegistryProvider).add(localCameraUserEventLogBridgeProvider);
    c.read(appUserEventLogBridgeProvider);  // as the home screen does
    ActivityLogContent panel(c);
    panel.show();

    EventBus::instance().publish(std::make_shared<CameraFailedEvent>(
        QStringLiteral("formatChange"), QStringLiteral("Exception: device busy\n#0 stack")));
    // Waits for the tile, as the event need not have reached the panel when publish returns. The
    // assertion also guards the access to the first tile below.
    ASSERT_TRUE(test::waitUntil([&] { return panel.tiles().size() == 1; }, 20000));
    EXPECT_EQ(panel.countLabel()->text(), QStringLiteral("1 activity update"));
    // Traces both text helpers: "formatChange" is humanized to "Format change" and lowercased to
    // fit the middle of a sentence, and the reason loses its "Exception: " prefix and its second
    // line. The time in the first line depends on when the test runs, so only the line's end is
    // compared.
    const QStringList lines = panel.tiles()[0]->textLines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" Local Camera")));
    EXPECT_EQ(lines[1], QStringLiteral("Camera failed"));
    EXPECT_EQ(lines[2], QStringLiteral("The camera stopped during format change."));
    EXPECT_EQ(lines[3], QStringLiteral("device busy"));

    // Disposing the bridges ends their subscriptions.
    c.invalidate(appUserEventLogBridgeProvider);
    c.invalidate(localCameraUserEventLogBridgeProvider);
    EventBus::instance().publish(
        std::make_shared<CameraFailedEvent>(QStringLiteral("open"), QStringLiteral("x")));
    // Gives a wrongly delivered event the time to show up; checked at once, the unchanged count
    // could merely mean that nothing had been processed yet.
    test::settle();
    EXPECT_EQ(panel.tiles().size(), 1);
}

TEST(ActivityLogContent, MessageAndDetailsLinesStandOneAndAQuarterTheirSizeApart) {
    ProviderContainer c;
    ActivityLogContent panel(c);
    panel.resize(500, ActivityLogContent::kHeight);
    panel.show();
    c.read(userEventLogProvider)
        .record(QStringLiteral("Stream stopped.\nThe device went away."), UserEventLogSeverity::warning,
                QStringLiteral("Local Camera"), QStringLiteral("Stream"), QStringLiteral("timeout"),
                QDateTime::currentDateTime());
    // Lets the layout finish, since the heights and widths below are read from the laid-out
    // labels.
    test::settle();
    ASSERT_EQ(panel.tiles().size(), 1);
    const auto* tile = panel.tiles()[0];
    const auto* message = tile->messageText();
    const auto* details = tile->detailsText();
    ASSERT_NE(details, nullptr);
    // The two lines come from the line break in the message alone, so at this width nothing wraps.
    EXPECT_EQ(message->lineCount(message->width()), 2);
    EXPECT_EQ(message->height(), 38);  // 2 x 15 x 1.25, rounded up
    EXPECT_EQ(details->height(), 15);  // 12 x 1.25

    // A message too long for the width wraps, and the tile grows by whole pitches.
    const int narrow = 120;
    const int lines = message->lineCount(narrow);
    // The line break already makes two lines at any width, so only a count above 2 proves
    // wrapping.
    EXPECT_GT(lines, 2);
    // One pitch is 15 x 1.25 = 18.75, and rounding up is done once for the whole text, not per
    // line: four lines take 75 pixels, where rounding each line to 19 would give 76.
    EXPECT_EQ(message->heightForWidth(narrow), static_cast<int>(std::ceil(lines * 18.75)));
}
