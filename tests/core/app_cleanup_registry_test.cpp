#include "core/lifecycle/app_cleanup_registry.h"

#include <gtest/gtest.h>

#include "core/async/async.h"
#include "core/errors/app_errors.h"
#include "support/log_capture.h"
#include "support/test_support.h"

using namespace zv;

namespace {

// A callback that stays pending until the test opens the gate.
struct Gate : QObject {
    Q_OBJECT
public:
    bool open = false;
    void release() {
        open = true;
        emit opened();
    }
    QCoro::Task<> wait() {
        if (!open) co_await qCoro(this, &Gate::opened);
    }
signals:
    void opened();
};

class CleanupTest : public ::testing::Test {
protected:
    QStringList calls;
    test::LogCapture logs;
    int a = 0, b = 0, c = 0;

    // The registry's log entries, one "message key=value ..." line each.
    QStringList log() const {
        QStringList out;
        for (const auto& e : logs.withTag(QStringLiteral("AppCleanupRegistry"))) {
            QString line = e.message;
            if (e.data) {
                for (const auto& [k, v] : *e.data) line += QStringLiteral(" %1=%2").arg(k, v.toString());
            }
            out << line;
        }
        return out;
    }

    AppCleanupRegistry::Callback record(const QString& name) {
        return [this, name]() -> QCoro::Task<> {
            calls << name;
            co_return;
        };
    }
};

}  // namespace

TEST_F(CleanupTest, RunsInRegistrationOrderWithReplacementKeepingThePlace) {
    AppCleanupRegistry registry(100, 1);
    registry.registerCallback(record("a1"), &a);
    registry.registerCallback(record("b"), &b);
    registry.registerCallback(record("c"), &c);
    registry.registerCallback(record("a2"), &a);  // replaces a1, stays first
    registry.unregister(&b);
    registry.unregister(&b);  // unknown owner: nothing happens
    test::await(registry.cleanup());
    EXPECT_EQ(calls, (QStringList{"a2", "c"}));
    EXPECT_EQ(log(), (QStringList{"Starting app cleanup process", "App cleanup completed successfully"}));
    EXPECT_FALSE(registry.isCleaningUp());

    calls.clear();
    test::await(registry.cleanup());  // usable again
    EXPECT_EQ(calls, (QStringList{"a2", "c"}));
}

// An interruption registered after a release still runs before it: a release that would queue
// behind the interrupted operation finds it ended. A finish registered before a release still runs
// after it: it waits for what the release left being written.
TEST_F(CleanupTest, StagesRunInTheirOrderWhateverTheirRegistrationOrder) {
    AppCleanupRegistry registry(100, 1);
    int d = 0, e = 0;
    registry.registerCallback(record("finish e"), &e, {}, std::nullopt, AppCleanupRegistry::Stage::finish);
    registry.registerCallback(record("release a"), &a);
    registry.registerCallback(record("interrupt b"), &b, {}, std::nullopt,
                              AppCleanupRegistry::Stage::interrupt);
    registry.registerCallback(record("release c"), &c);
    registry.registerCallback(record("interrupt d"), &d, {}, std::nullopt,
                              AppCleanupRegistry::Stage::interrupt);
    test::await(registry.cleanup());
    EXPECT_EQ(calls, (QStringList{"interrupt b", "interrupt d", "release a", "release c", "finish e"}));
    registry.unregister(&e);

    // Registering again under an owner takes the new stage too.
    calls.clear();
    registry.registerCallback(record("release b"), &b);
    test::await(registry.cleanup());
    EXPECT_EQ(calls, (QStringList{"interrupt d", "release a", "release b", "release c"}));
}

TEST_F(CleanupTest, SlowCallbackIsCutAtTheLimitAndFailuresAreSkipped) {
    AppCleanupRegistry registry(/*callbackTimeoutMs=*/40, /*settleDelayMs=*/1);
    Gate slow;
    bool slowFinished = false;
    registry.registerCallback(
        [&]() -> QCoro::Task<> {
            calls << "slow";
            co_await slow.wait();
            slowFinished = true;
        },
        &a, "CameraSessionOwner");
    registry.registerCallback(
        [&]() -> QCoro::Task<> {
            calls << "failing";
            throw StateError("camera gone");
            co_return;
        },
        &b, "Failer");
    registry.registerCallback(record("last"), &c);

    test::await(registry.cleanup());
    EXPECT_EQ(calls, (QStringList{"slow", "failing", "last"}));
    EXPECT_FALSE(slowFinished) << "the clean-up did not wait for the slow callback";
    EXPECT_EQ(log(),
              (QStringList{"Starting app cleanup process",
                           "Cleanup callback failed or timed out owner=CameraSessionOwner error=Exception: "
                           "Future not completed",
                           "Cleanup callback failed or timed out owner=Failer error=Bad state: camera gone",
                           "App cleanup completed, but 2 of 3 step(s) failed or timed out "
                           "owners=CameraSessionOwner, Failer"}));

    slow.release();  // not cancelled: it may still finish
    EXPECT_TRUE(test::waitUntil([&] { return slowFinished; }));
}

TEST_F(CleanupTest, ASecondCallWhileRunningReturnsAtOnce) {
    AppCleanupRegistry registry(5000, 1);
    Gate gate;
    int runs = 0;
    registry.registerCallback(
        [&]() -> QCoro::Task<> {
            ++runs;
            co_await gate.wait();
        },
        &a);
    bool firstDone = false;
    // The lambda object must outlive its coroutine: keep it named.
    auto firstRun = [&]() -> QCoro::Task<> {
        co_await registry.cleanup();
        firstDone = true;
    };
    auto first = firstRun();
    ASSERT_TRUE(registry.isCleaningUp());
    test::await(registry.cleanup());  // returns without waiting for the first
    EXPECT_FALSE(firstDone);
    EXPECT_EQ(runs, 1);

    registry.registerCallback(record("added during the run"), &b);
    gate.release();
    ASSERT_TRUE(test::waitUntil([&] { return firstDone; }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(calls.isEmpty()) << "registrations during a run wait for the next one";
    EXPECT_FALSE(registry.isCleaningUp());
}

#include "app_cleanup_registry_test.moc"
