/*
 * Checks a guard that queues asynchronous actions, runs them one at a time and hands each a token
 * that is valid only during its own run. The tests hold an action open with a gate or a short
 * delay, queue others behind it and read the order from a shared trace. Tokens are copied out of
 * their actions so that they can be tried later or on another guard. The last test destroys the
 * guard with one action running and two queued. Actions start on a later turn of the event loop,
 * so the tests wait for a sign of the start before relying on it.
 */
#include <optional>

#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

#include "core/async/async.h"
#include "core/errors/app_errors.h"
#include "features/main_camera/domain/services/main_camera_lifecycle_guard.h"
#include "support/test_support.h"

namespace zv {
namespace {

const QString kNotActive = QStringLiteral("Bad state: Main camera lifecycle ownership is not active.");

// Turns the check into text, so results can be gathered inside an action and compared after it,
// with "passed" standing for no exception.
QString ownershipError(const MainCameraLifecycleGuard& guard, const MainCameraLifecycleOwnership& token) {
    try {
        guard.assertOwnership(token);
    } catch (const std::exception& e) {
        return errorText(e);
    }
    return QStringLiteral("passed");
}

// A gate an action can wait on until the test opens it.
class Gate : public QObject {
    Q_OBJECT
public:
    // Remembers an early release: a signal emitted while nobody waits is lost, and a later wait()
    // would then never end. For the same reason release() sets the flag before it emits.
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

TEST(MainCameraLifecycleGuardTest, RunsActionsOneAtATimeInCallOrderEvenWhenOneFails) {
    MainCameraLifecycleGuard guard;
    QStringList trace;
    Gate gateA;
    std::optional<MainCameraLifecycleOwnership> tokenA;

    // The closure is a temporary, yet its coroutine reads the captures after suspending, so the
    // guard has to keep the closure alive until the run ends.
    auto a = guard.runExclusive([&](const MainCameraLifecycleOwnership& t) -> QCoro::Task<int> {
        tokenA = t;
        trace << "A start";
        co_await gateA.wait();
        trace << "A end";
        throw StateError(QStringLiteral("A failed"));
    });
    EXPECT_TRUE(trace.isEmpty()) << "an action never starts inside the queuing call";
    // One entry means that A has started and is held at its gate; tokenA is set by then as well,
    // which B relies on.
    ASSERT_TRUE(test::waitUntil([&] { return trace.size() == 1; }));

    // B is queued while A waits.
    auto b = guard.runExclusive([&](const MainCameraLifecycleOwnership& t) -> QCoro::Task<QString> {
        trace << "B start";
        EXPECT_FALSE(tokenA->isSameRunAs(t));
        // The guard is busy with B at this point, so the refusal shows that a token is tied to its
        // run and not merely to the guard being in use.
        EXPECT_EQ(ownershipError(guard, *tokenA), kNotActive);
        // Suspends B in mid-run; if the guard let actions overlap, "C start" could land between "B
        // start" and "B end".
        co_await delay(1);
        trace << "B end";
        co_return QStringLiteral("b");
    });
    auto c = guard.runExclusive([&](const MainCameraLifecycleOwnership&) -> QCoro::Task<> {
        trace << "C start";
        trace << "C end";
        co_return;
    });
    test::settle();
    EXPECT_EQ(trace, QStringList{"A start"}) << "B and C wait behind A";

    gateA.release();
    try {
        // A's exception comes out of its own task only. B and C still run and give their normal
        // results, so one failure doesn't block the queue.
        test::await(std::move(a));
        ADD_FAILURE() << "A's failure must reach its caller";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("A failed"));
    }
    EXPECT_EQ(test::await(std::move(b)), QStringLiteral("b"));
    test::await(std::move(c));
    EXPECT_EQ(trace, (QStringList{"A start", "A end", "B start", "B end", "C start", "C end"}));
    EXPECT_FALSE(guard.isBusy());
}

TEST(MainCameraLifecycleGuardTest, OwnershipHoldsOnlyForTheActiveRunOfThisGuard) {
    MainCameraLifecycleGuard guard;
    MainCameraLifecycleGuard other;
    std::optional<MainCameraLifecycleOwnership> foreign;
    std::optional<MainCameraLifecycleOwnership> kept;
    Gate foreignGate;

    // Keeps the second guard's action running, so its token is active there when the first guard
    // refuses it; the refusal is then about the wrong guard, not about a finished run.
    auto held = other.runExclusive([&](const MainCameraLifecycleOwnership& t) -> QCoro::Task<> {
        foreign = t;
        co_await foreignGate.wait();
    });
    ASSERT_TRUE(test::waitUntil([&] { return foreign.has_value(); }));

    QStringList checks;
    test::await(guard.runExclusive([&](const MainCameraLifecycleOwnership& t) -> QCoro::Task<> {
        kept = t;
        checks << ownershipError(guard, t);
        co_await delay(1);
        co_await delay(1);
        // Checked again after two suspensions: ownership lasts for the whole run, not just until
        // the action first gives up its turn.
        checks << ownershipError(guard, t);
        checks << ownershipError(guard, *foreign);
    }));
    EXPECT_EQ(checks, (QStringList{"passed", "passed", kNotActive}));
    // Between runs every token fails, also the one just used.
    EXPECT_EQ(ownershipError(guard, *kept), kNotActive);
    foreignGate.release();
    test::await(std::move(held));
    // Once its run is over, the token fails on its own guard too.
    EXPECT_EQ(ownershipError(other, *foreign), kNotActive);
}

TEST(MainCameraLifecycleGuardTest, ActionsRunWhetherOrNotTheCallerAwaits) {
    MainCameraLifecycleGuard guard;
    QStringList trace;
    for (int i = 0; i < 3; ++i) {
        // The task is dropped at once, as a fire-and-forget caller does.
        (void)guard.runExclusive([&trace, i](const MainCameraLifecycleOwnership&) -> QCoro::Task<> {
            // The index i is captured by value because the loop variable is gone by the time the
            // action runs.
            co_await delay(1);
            trace << QString::number(i);
            // Thrown after the trace entry of the first action, with no caller left to receive it;
            // entries "1" and "2" prove that the queue goes on.
            if (i == 0) throw StateError(QStringLiteral("nobody hears this"));
        });
    }
    ASSERT_TRUE(test::waitUntil([&] { return trace.size() == 3; }));
    EXPECT_EQ(trace, (QStringList{"0", "1", "2"}));
}

TEST(MainCameraLifecycleGuardTest, AGuardGoneBeforeItsQueuedActionsEndsThemWithAnErrorAndLeavesNoneWaiting) {
    auto guard = std::make_unique<MainCameraLifecycleGuard>();
    Gate gate;
    bool runningEnded = false;
    auto running = guard->runExclusive([&](const MainCameraLifecycleOwnership&) -> QCoro::Task<int> {
        co_await gate.wait();
        runningEnded = true;
        co_return 7;
    });
    ASSERT_TRUE(test::waitUntil([&] { return guard->isBusy(); }));
    // Lets the first action get as far as its gate, so that it counts as running and not as queued
    // when the guard goes.
    test::settle();

    // One queued action is awaited, one dropped as a fire-and-forget caller does (as the camera
    // selection's release at disposal); each holds a share the test watches.
    bool ran = false;
    auto heldByAwaited = std::make_shared<int>(0);
    auto heldByDropped = std::make_shared<int>(0);
    // The weak pointers are made before the shares move into the closures, since a moved-from
    // shared_ptr is empty. After the moves, only the closures keep the integers alive, so expiry
    // means that a closure was destroyed.
    const std::weak_ptr<int> awaitedFrame = heldByAwaited;
    const std::weak_ptr<int> droppedFrame = heldByDropped;
    auto awaited = guard->runExclusive(
        [&ran, held = std::move(heldByAwaited)](const MainCameraLifecycleOwnership&) -> QCoro::Task<> {
            ran = true;
            co_return;
        });
    (void)guard->runExclusive(
        [&ran, held = std::move(heldByDropped)](const MainCameraLifecycleOwnership&) -> QCoro::Task<> {
            ran = true;
            co_return;
        });

    // Destroyed with one action at its gate and two that have not started; those two must end
    // without running.
    guard.reset();
    QString failure;
    try {
        // The wait is given a limit, so an action left suspended makes the test fail instead of
        // hanging it.
        test::await(std::move(awaited), 2000);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    EXPECT_EQ(failure, "Bad state: The main camera lifecycle guard was disposed before the action ran.");
    test::settle();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(awaitedFrame.expired());
    EXPECT_TRUE(droppedFrame.expired()) << "a queued action left waiting for ever";

    // The run in progress ends normally, without its guard.
    gate.release();
    // The result 7 still reaches the caller, so a run in progress must not depend on the guard
    // object once it has started.
    EXPECT_EQ(test::await(std::move(running), 2000), 7);
    EXPECT_TRUE(runningEnded);
}

}  // namespace
}  // namespace zv

#include "lifecycle_guard_test.moc"
