/*
 * Tests when the update notice step runs after the startup widget appears, and which update states
 * end up in the activity log. The startup tests swap the real timer for one driven by a manual
 * clock, then alternate between moving that clock and calling settle() so that queued work
 * finishes before anything is checked. Whether the step ran is judged from captured log lines. The
 * later tests need no widget: they exercise the setting's loader directly, compare the
 * state-to-record rules against a table, and finally feed states through a container to see what
 * is recorded.
 */
#include <functional>
#include <memory>
#include <vector>

#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

#include "core/async/clock.h"
#include "core/preferences/preference_providers.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/app_update/presentation/providers/app_update_notification_notifier.h"
#include "features/app_update/presentation/providers/app_update_notifier.h"
#include "features/app_update/presentation/providers/app_update_user_event_log_bridge.h"
#include "features/app_update/presentation/services/app_update_notification_service.h"
#include "features/app_update/presentation/widgets/app_update_startup_listener.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv {
namespace {

// Stands in for "the notice step ran": the tests count this exact text, so the expected counts
// rely on a host where the service takes its non-Windows branch.
const QString kSkippedLine = QStringLiteral("App update notification skipped: not Windows platform");

// Timers that fire only when the test moves its manual clock.
class ManualTimers {
public:
    // One started timer. The due value is an absolute time on the manual clock, while ms keeps the
    // requested delay so a test can check it apart from the firing time.
    struct Pending {
        qint64 due = 0;
        int ms = 0;
        std::function<void()> fire;
        bool live = true;
    };
    class Timer final : public AppUpdateStartupTimer {
    public:
        explicit Timer(ManualTimers& hub) : hub_(hub) {}
        // Destroying the timer is what cancels it: the hub still holds the entry, so it has to be
        // marked dead or a later advance would call into a destroyed owner. The pointer is null if
        // start() was never called.
        ~Timer() override {
            if (pending_) pending_->live = false;
        }
        // The entry is registered before the optional advance, because advance() only finds timers
        // in the hub's list. With fireAtOnce set, the callback therefore runs inside this call,
        // before start() returns to its caller.
        void start(int ms, std::function<void()> fire) override {
            pending_ = std::make_shared<Pending>(Pending{hub_.clock.elapsedMs() + ms, ms, std::move(fire)});
            hub_.pending.push_back(pending_);
            if (hub_.fireAtOnce) hub_.advance(ms);
        }

    private:
        ManualTimers& hub_;
        std::shared_ptr<Pending> pending_;
    };

    // The returned factory captures this object by pointer, so the object must outlive whatever
    // holds the factory. The fixture ensures that by declaring its timers before its container.
    AppUpdateStartupTimerFactory factory() {
        return [this] { return std::unique_ptr<AppUpdateStartupTimer>(std::make_unique<Timer>(*this)); };
    }
    // Moves the clock first, then fires each live entry whose time has come. An entry due at 1500
    // stays quiet at 1499 and fires at 1500, since the comparison includes equality.
    void advance(qint64 ms) {
        clock.advance(ms);
        // Iterates over a copy because a callback may start another timer and grow the list, which
        // would invalidate the iterators. The copied shared pointers also keep each entry alive
        // while its callback runs.
        for (const auto& p : std::vector(pending)) {
            if (p->live && p->due <= clock.elapsedMs()) {
                // Cleared before the call so that a nested advance() from within the callback
                // cannot fire the same entry twice.
                p->live = false;
                p->fire();
            }
        }
    }
    // Entries that fired or were cancelled remain in the list, so its size says how many timers
    // were started, not how many are still waiting.
    bool anyLive() const {
        for (const auto& p : pending)
            if (p->live) return true;
        return false;
    }

    ManualClock clock;
    // shared: a pending entry outlives the timer that made it, which marks it dead
    std::vector<std::shared_ptr<Pending>> pending;
    bool fireAtOnce = false;  // the delay ends before anything queued runs
};

// Member order matters here: the container is destroyed before the preferences and timers its
// overrides refer to. The listener is a guarded pointer that becomes null when a test deletes the
// widget itself, which makes the second delete in TearDown harmless.
class AppUpdateStartup : public ::testing::Test {
protected:
    void SetUp() override {
        container.overrideWith(preferenceStoreProvider, static_cast<PreferenceStore&>(prefs));
        container.overrideWith(appUpdateStartupTimerFactoryProvider,
                               std::make_unique<AppUpdateStartupTimerFactory>(timers.factory()));
    }
    void TearDown() override {
        delete listener.data();
        test::settle();
    }
    // The widget is created without a parent, so the test has to delete it. Calling this again
    // overwrites the pointer, so the earlier listener must be deleted first.
    void showListener() {
        listener = new AppUpdateStartupListener(container, new QLabel(QStringLiteral("home")));
        listener->resize(200, 100);
        listener->show();
    }
    size_t noticeLines() const { return log.withMessage(kSkippedLine).size(); }

    InMemoryPreferenceStore prefs;
    ManualTimers timers;
    ProviderContainer container;
    QPointer<AppUpdateStartupListener> listener;
    test::LogCapture log;
};

// Runs the same startup three times in one container, showing that an absent setting counts as
// permission. The clock is never reset: each pass moves it 6500 ms in total, which is fine because
// due times are computed from the current reading.
TEST_F(AppUpdateStartup, TheNoticeStepRunsOnce1500MsAfterTheFirstFrameWhenTheSettingAllowsIt) {
    struct Case {
        const char* name;
        std::optional<bool> stored;
        size_t lines;
    };
    const Case cases[] = {{"absent", std::nullopt, 1}, {"true", true, 1}, {"false", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // Removing the key first gives the "absent" case a truly missing value and keeps one pass
        // from inheriting the stored value of another.
        prefs.remove(QString::fromLatin1(AppUpdateNotificationNotifier::kPreferenceKey));
        if (c.stored)
            prefs.setBool(QString::fromLatin1(AppUpdateNotificationNotifier::kPreferenceKey), *c.stored);
        // Drops the state loaded in the previous pass, so that the new listener works from the
        // value just stored.
        container.invalidate(appUpdateNotificationProvider);
        showListener();
        test::settle();
        // Stops the test on a mismatch, since the next line calls back(), which is undefined on an
        // empty list.
        ASSERT_EQ(timers.pending.size(), 1);
        EXPECT_EQ(timers.pending.back()->ms, 1500);
        timers.advance(1499);
        test::settle();
        EXPECT_EQ(noticeLines(), 0);
        timers.advance(1);
        test::settle();
        EXPECT_EQ(noticeLines(), c.lines);
        const auto entries = log.withMessage(kSkippedLine);
        if (!entries.empty()) EXPECT_EQ(entries[0].tag, "AppUpdateNotificationService");
        // Showing the widget a second time must not start another timer. The 5000 ms that follow
        // are well past the 1500 ms delay, so a repeated step would have had time to fire.
        listener->hide();
        listener->show();
        timers.advance(5000);
        test::settle();
        EXPECT_EQ(timers.pending.size(), 1) << "one timer, started at the first frame only";
        delete listener.data();
        // The next pass expects exactly one entry, so those left from this pass have to go.
        timers.pending.clear();
        test::settle();
    }
}

// Deletes the widget 100 ms before the step is due, then moves the clock to 2400 ms, past the due
// time, to show that the dead entry stays silent.
TEST_F(AppUpdateStartup, ClosingWithinTheDelayCancelsTheStep) {
    showListener();
    test::settle();
    timers.advance(1400);
    delete listener.data();
    EXPECT_FALSE(timers.anyLive());
    timers.advance(1000);
    test::settle();
    EXPECT_EQ(noticeLines(), 0);
}

TEST_F(AppUpdateStartup, AStoredNoIsHonouredWhenTheDelayEndsBeforeTheSettingLoaded) {
    prefs.setBool(QString::fromLatin1(AppUpdateNotificationNotifier::kPreferenceKey), false);
    timers.fireAtOnce = true;
    bool settledWhenFired = true;
    // Wraps the real launch in a probe. The lambda is not itself a coroutine, so it reads the
    // settled flag at the moment it is called and then hands on the service's task.
    container.overrideWith(appUpdateStartupNotificationLauncherProvider,
                           std::make_unique<AppUpdateStartupNotificationLauncher>(
                               [&](QWidget* w, ProviderContainer& c) -> QCoro::Task<> {
                                   settledWhenFired = c.read(appUpdateNotificationProvider).isSettled();
                                   return AppUpdateNotificationService::showAtStartupIfNeeded(w, c);
                               }));
    showListener();
    test::settle();
    EXPECT_TRUE(container.read(appUpdateNotificationProvider).isSettled());
    EXPECT_EQ(noticeLines(), 0);
    // The same race with the setting allowing it: the step waits, then runs.
    prefs.setBool(QString::fromLatin1(AppUpdateNotificationNotifier::kPreferenceKey), true);
    delete listener.data();
    container.invalidate(appUpdateNotificationProvider);
    // Reset to false so that the final check passes only if the launcher was really called and
    // found the setting settled.
    settledWhenFired = false;
    showListener();
    test::settle();
    EXPECT_EQ(noticeLines(), 1);
    EXPECT_TRUE(settledWhenFired) << "the launcher ran only after the setting loaded";
}

// A store whose reads fail.
class BrokenPreferenceStore final : public PreferenceStore {
public:
    std::optional<QString> getString(const QString&) const override { return std::nullopt; }
    // The only read that throws, as the setting under test is a bool. Its text reappears after
    // "Exception: " in the expected log line.
    std::optional<bool> getBool(const QString&) const override { throw std::runtime_error("disk gone"); }
    std::optional<qint64> getInt(const QString&) const override { return std::nullopt; }
    std::optional<double> getDouble(const QString&) const override { return std::nullopt; }
    std::optional<QStringList> getStringList(const QString&) const override { return std::nullopt; }
    bool setString(const QString&, const QString&) override { return false; }
    bool setBool(const QString&, bool) override { return false; }
    bool setInt(const QString&, qint64) override { return false; }
    bool setDouble(const QString&, double) override { return false; }
    bool setStringList(const QString&, const QStringList&) override { return false; }
    bool remove(const QString&) override { return false; }
    bool contains(const QString&) const override { return false; }
};

// Construction leaves the default of true in place, and the stored false arrives only once the
// event loop runs. The first state field is the setting's value and the second tells that loading
// has ended. A failed read keeps the default but still sets the second field, so code waiting for
// a settled state is not held up forever.
TEST(AppUpdateNotificationNotifierTest, LoadsAfterItsMakerAndLogsWhatItRead) {
    test::LogCapture log;
    InMemoryPreferenceStore prefs;
    prefs.setBool(QString::fromLatin1(AppUpdateNotificationNotifier::kPreferenceKey), false);
    AppUpdateNotificationNotifier notifier(prefs);
    EXPECT_EQ(notifier.state(), (AppUpdateNotificationState{true, false, false}))
        << "loads on the event loop";
    test::settle();
    EXPECT_EQ(notifier.state(), (AppUpdateNotificationState{false, true, false}));
    EXPECT_EQ(
        log.withMessage(QStringLiteral("Loaded app update notification setting: shouldShow=false")).size(),
        1);

    BrokenPreferenceStore broken;
    AppUpdateNotificationNotifier failing(broken);
    test::settle();
    EXPECT_EQ(failing.state(), (AppUpdateNotificationState{true, true, false}))
        << "the value stays, the load ends";
    EXPECT_TRUE(failing.isSettled());
    const auto errors = log.withMessage(
        QStringLiteral("Failed to load app update notification settings: Exception: disk gone"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].tag, "AppUpdateNotificationProvider");
}

// The update run state, fed by the test: nothing in the application changes it.
class FedAppUpdateNotifier final : public AppUpdateNotifier {
public:
    using AppUpdateNotifier::AppUpdateNotifier;
    void feed(AppUpdateEntity next) { setState(std::move(next)); }
};

AppUpdateEntity entity(AppUpdateState state, std::optional<QString> message = std::nullopt,
                       std::optional<QString> error = std::nullopt) {
    return {state, std::move(message), std::move(error)};
}

// Each row gives a previous state, a next state and the expected record, where an empty record
// means nothing is logged. Start and completion count only on entering the state, cancellation
// only when idle follows checking or updating, and failure only when there is error text that
// differs from the previous error.
TEST(AppUpdateUserEventLogBridgeTest, RulesPickTheFirstMatchingEntry) {
    using S = AppUpdateState;
    using R = AppUpdateUserEventLogRecord;
    const auto info = UserEventLogSeverity::info;
    // Covers three clean-ups at once: the "Exception: " prefix is dropped, only the first line is
    // kept, and the 200 remaining characters are cut to 157 plus "...", making 160.
    const QString longError =
        QStringLiteral("Exception: ") + QString(200, QLatin1Char('x')) + QStringLiteral("\nmore");
    struct Case {
        const char* name;
        std::optional<AppUpdateEntity> previous;
        AppUpdateEntity next;
        std::optional<R> record;
    };
    const std::vector<Case> cases = {
        {"started from nothing", std::nullopt, entity(S::updating, QStringLiteral("Downloading")),
         R{"App update started", "App update is running.", info, QStringLiteral("Downloading")}},
        {"started from checking", entity(S::checking), entity(S::updating),
         R{"App update started", "App update is running.", info, std::nullopt}},
        {"still updating", entity(S::updating), entity(S::updating, QStringLiteral("50 %")), std::nullopt},
        {"cancelled while checking", entity(S::checking), entity(S::idle),
         R{"App update cancelled", "App update was cancelled.", info, std::nullopt}},
        {"cancelled while updating", entity(S::updating), entity(S::idle),
         R{"App update cancelled", "App update was cancelled.", info, std::nullopt}},
        {"idle from failed", entity(S::failed, std::nullopt, QStringLiteral("e")), entity(S::idle),
         std::nullopt},
        {"idle from nothing", std::nullopt, entity(S::idle), std::nullopt},
        {"completed with a message", entity(S::updating),
         entity(S::completed, QStringLiteral("Restart to finish.")),
         R{"App update completed", "Restart to finish.", info, std::nullopt}},
        {"completed without", std::nullopt, entity(S::completed),
         R{"App update completed", "Updater launched successfully.", info, std::nullopt}},
        {"completed again", entity(S::completed), entity(S::completed, QStringLiteral("x")), std::nullopt},
        {"failed", entity(S::updating), entity(S::failed, std::nullopt, longError),
         R{"App update failed", "App update did not complete.", UserEventLogSeverity::error,
           QString(157, QLatin1Char('x')) + QStringLiteral("...")}},
        {"failed with the same error", entity(S::failed, QStringLiteral("a"), QStringLiteral("same")),
         entity(S::failed, QStringLiteral("b"), QStringLiteral("same")), std::nullopt},
        {"failed with another error", entity(S::failed, std::nullopt, QStringLiteral("one")),
         entity(S::failed, std::nullopt, QStringLiteral("two")),
         R{"App update failed", "App update did not complete.", UserEventLogSeverity::error,
           QStringLiteral("two")}},
        {"failed without a message", entity(S::updating), entity(S::failed), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(appUpdateUserEventLogRecord(c.previous, c.next), c.record);
    }
}

TEST(AppUpdateUserEventLogBridgeTest, RecordsFedStatesInTheActivityLog) {
    ProviderContainer container;
    container.overrideWith(preferenceStoreProvider,
                           std::unique_ptr<PreferenceStore>(std::make_unique<InMemoryPreferenceStore>()));
    // The raw pointer is kept for feeding states after ownership passes to the container on the
    // next line; it stays usable because the container lives until the test ends.
    auto* fed = new FedAppUpdateNotifier(container.read(downloadAppUpdateUseCaseProvider));
    container.overrideWith(appUpdateProvider, std::unique_ptr<AppUpdateNotifier>(fed));
    // Read for its effect, since this creates the bridge that watches the update state. It has to
    // come after the overrides and before the first fed state.
    container.read(appUpdateUserEventLogBridgeProvider);
    auto& log = container.read(userEventLogProvider);
    fed->feed(entity(AppUpdateState::failed, QStringLiteral("a"), QStringLiteral("Exception: disk full")));
    // Only the message differs from the state before, and the state after this one has no error
    // text, so neither adds to the single expected entry.
    fed->feed(entity(AppUpdateState::failed, QStringLiteral("b"), QStringLiteral("Exception: disk full")));
    fed->feed(entity(AppUpdateState::failed));
    test::settle();
    ASSERT_EQ(log.entries().size(), 1);
    const UserEventLogEntry& e = log.entries()[0];
    EXPECT_EQ(e.source, "App Update");
    EXPECT_EQ(e.title, "App update failed");
    EXPECT_EQ(e.severity, UserEventLogSeverity::error);
    EXPECT_EQ(e.details, "disk full");
}

}  // namespace
}  // namespace zv
