/*
 * Checks the notifier that keeps the activity log, and the two text helpers that prepare wording
 * for it. The notifier tests pass in a ManualClock, so timestamps and ids are exact numbers and
 * time moves only when a test advances it. The helpers are covered by tables of input and expected
 * output, in which the neighbouring rows mark where a rule stops applying.
 */
#include <gtest/gtest.h>

#include "core/async/clock.h"
#include "features/activity_log/domain/utils/user_event_log_text_helpers.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"

using namespace zv;

namespace {
// Numbers messages and titles alike, from the given start: recordN(log, 1, 81) adds just "m81"
// with title "t81". The titles then tell which entries were kept.
void recordN(UserEventLogNotifier& log, int n, int from = 1) {
    for (int i = from; i < from + n; ++i) {
        log.record(QStringLiteral("m%1").arg(i), UserEventLogSeverity::info, QStringLiteral("Test"),
                   QStringLiteral("t%1").arg(i));
    }
}
}  // namespace

TEST(UserEventLogNotifier, KeepsTheNewestEightyInRecordingOrder) {
    ManualClock clock;
    UserEventLogNotifier log(clock);
    recordN(log, 80);
    ASSERT_EQ(log.entries().size(), 80);
    EXPECT_EQ(log.entries().front().title, QStringLiteral("t80"));
    EXPECT_EQ(log.entries().back().title, QStringLiteral("t1"));

    // One entry past the limit: the size stays 80, "t81" is at the front and "t1" has dropped off
    // the back.
    recordN(log, 1, 81);
    ASSERT_EQ(log.entries().size(), 80);
    EXPECT_EQ(log.entries().front().title, QStringLiteral("t81"));
    EXPECT_EQ(log.entries().back().title, QStringLiteral("t2")) << "the oldest is pushed out";

    // An older timestamp recorded later still goes on top.
    log.record(QStringLiteral("late"), UserEventLogSeverity::warning, QStringLiteral("Test"),
               QStringLiteral("late"), std::nullopt, clock.now().addDays(-1));
    // The entry is stamped one day before the clock's time, so sorting by timestamp would have put
    // it last.
    EXPECT_EQ(log.entries().front().title, QStringLiteral("late"));
}

TEST(UserEventLogNotifier, IdsAreMicrosecondsAndACounterThatSurvivesClear) {
    ManualClock clock(QDateTime::fromMSecsSinceEpoch(1700000000123));
    UserEventLogNotifier log(clock);
    int notified = 0;
    // Counts changes only; the two states handed to the listener are ignored.
    log.listen(&log, [&](const UserEventLogState&, const UserEventLogState&) { ++notified; });
    log.record(QStringLiteral("a"), UserEventLogSeverity::error, QStringLiteral("Firmware"),
               QStringLiteral("A"), QStringLiteral("why"));
    // Used only up to the next record, which changes the list this reference was taken from.
    const UserEventLogEntry& e = log.entries().front();
    // The clock's 1700000000123 milliseconds times 1000 gives the first part, and the counter's
    // first value is 1.
    EXPECT_EQ(e.id, QStringLiteral("1700000000123000-1"));
    EXPECT_EQ(e.timestamp, clock.now());
    EXPECT_EQ(e.severity, UserEventLogSeverity::error);
    EXPECT_EQ(e.source, QStringLiteral("Firmware"));
    EXPECT_EQ(e.message, QStringLiteral("a"));
    EXPECT_EQ(e.details, QStringLiteral("why"));

    log.record(QStringLiteral("b"), UserEventLogSeverity::info, QStringLiteral("S"), QStringLiteral("B"));
    log.clear();
    EXPECT_TRUE(log.entries().isEmpty());
    clock.advance(5);
    log.record(QStringLiteral("c"), UserEventLogSeverity::info, QStringLiteral("S"), QStringLiteral("C"));
    // Five milliseconds later the first part ends in 128000. The counter stands at 3 because "b"
    // took 2 and clear did not reset it, so an id is not reused even if the clock stands still.
    EXPECT_EQ(log.entries().front().id, QStringLiteral("1700000000128000-3"));
    // Three records and one clear: each notifies once.
    EXPECT_EQ(notified, 4);
}

TEST(CompactUserEventReason, Table) {
    const QString fallback = QStringLiteral("See app log for details.");
    // Longer than the limit of 160. The cut text is 157 characters plus three dots, so it is again
    // 160 long, and a text of exactly 160 is left whole.
    const QString long200(200, QLatin1Char('x'));
    struct Case {
        const char* what;
        std::optional<QString> in;
        QString out;
    };
    // The rows show the order of the steps: the first line is taken, trimmed and freed of one
    // known prefix, and only then tested for being empty. So "StateError:   \nnext" gives the
    // fallback and not "next", and "Exception: StateError: x" keeps its second prefix.
    const Case cases[] = {
        {"absent", std::nullopt, fallback},
        {"empty", QString(), fallback},
        {"blanks", QStringLiteral("   "), fallback},
        {"first line without the exception word", QStringLiteral("Exception: timeout\nat frame 3"),
         QStringLiteral("timeout")},
        {"carriage return line end", QStringLiteral("  disk full  \r\nmore"), QStringLiteral("disk full")},
        {"state error prefix", QStringLiteral("StateError:   closed"), QStringLiteral("closed")},
        {"argument error prefix", QStringLiteral("ArgumentError: bad index"), QStringLiteral("bad index")},
        {"prefix only at the start", QStringLiteral("Failed: Exception: x"),
         QStringLiteral("Failed: Exception: x")},
        {"case matters", QStringLiteral("exception: x"), QStringLiteral("exception: x")},
        {"one prefix only", QStringLiteral("Exception: StateError: x"), QStringLiteral("StateError: x")},
        {"a bare prefix gives the fallback", QStringLiteral("Exception:"), fallback},
        {"a prefix and blanks gives the fallback", QStringLiteral("StateError:   \nnext"), fallback},
        {"200 characters are cut", long200, QString(157, QLatin1Char('x')) + QStringLiteral("...")},
        {"160 characters stay", QString(160, QLatin1Char('y')), QString(160, QLatin1Char('y'))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compactUserEventReason(c.in), c.out) << c.what;
    }
}

TEST(HumanizeUserEventIdentifier, Table) {
    struct Case {
        QString in;
        QString out;
    };
    // Words break at underscores, hyphens and a capital after a lowercase letter or digit, so
    // "mode2Fast" gives "Mode2 fast" with no break before the digit. A run of capitals stays one
    // word: "ABCDef" becomes "Abcdef". Input made of separators alone has no words and comes back
    // unchanged.
    const Case cases[] = {
        {QStringLiteral("usbFirmwareUpdate"), QStringLiteral("Usb firmware update")},
        {QStringLiteral("ISP_MODE"), QStringLiteral("Isp mode")},
        {QStringLiteral("mode2Fast"), QStringLiteral("Mode2 fast")},
        {QStringLiteral("hdr-level_max"), QStringLiteral("Hdr level max")},
        {QStringLiteral("  padded  "), QStringLiteral("Padded")},
        {QStringLiteral("ABCDef"), QStringLiteral("Abcdef")},
        {QString(), QString()},
        {QStringLiteral("___"), QStringLiteral("___")},
        {QStringLiteral("-_-"), QStringLiteral("-_-")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(humanizeUserEventIdentifier(c.in), c.out) << c.in.toStdString();
    }
}
