#pragma once

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

namespace zv {

class MainCameraLifecycleGuard;

// The token of one exclusive run. Copies share the run's identity; every run gets a new one, so
// a token kept after its run (by a timer or a listener) is told apart from the current one.
class MainCameraLifecycleOwnership {
public:
    const MainCameraLifecycleGuard* guard() const { return guard_; }
    // Same run, not equal values: two runs never share an identity.
    bool isSameRunAs(const MainCameraLifecycleOwnership& other) const { return run_ == other.run_; }

private:
    friend class MainCameraLifecycleGuard;
    MainCameraLifecycleOwnership(const MainCameraLifecycleGuard* guard, std::shared_ptr<const int> run)
        : guard_(guard), run_(std::move(run)) {}

    const MainCameraLifecycleGuard* guard_;
    std::shared_ptr<const int> run_;
};

// Runs the asynchronous actions that open, close, start or stop the main camera one at a time,
// in the order they were asked for. Not re-entrant: an action that waits on a nested
// runExclusive never ends; work inside a run takes the run's token instead.
class MainCameraLifecycleGuard {
public:
    MainCameraLifecycleGuard() = default;
    MainCameraLifecycleGuard(const MainCameraLifecycleGuard&) = delete;
    MainCameraLifecycleGuard& operator=(const MainCameraLifecycleGuard&) = delete;

    // Queues the action; it starts in a later turn of the event loop, after every action queued
    // before it has ended. The task runs whether or not the caller awaits it; it gives the
    // action's result or rethrows its failure. A failure never holds up the actions behind it.
    template <class F>
    auto runExclusive(F action)
        -> QCoro::Task<typename std::invoke_result_t<F, const MainCameraLifecycleOwnership&>::value_type>;

    // Throws StateError "Main camera lifecycle ownership is not active." unless the token was
    // issued by this guard for the run now active.
    void assertOwnership(const MainCameraLifecycleOwnership& ownership) const;

    bool isBusy() const { return busy_; }

private:
    struct Turn {
        std::coroutine_handle<> waiter;
        std::shared_ptr<bool> refused;
    };
    struct TurnAwaiter {
        MainCameraLifecycleGuard* guard;
        // Set when the guard went away before this turn came: the action never runs.
        std::shared_ptr<bool> refused = std::make_shared<bool>(false);
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { guard->enqueue(h, refused); }
        void await_resume() const {
            if (*refused) throwDisposed();
        }
    };

    [[noreturn]] static void throwDisposed();
    void enqueue(std::coroutine_handle<> waiter, std::shared_ptr<bool> refused);
    MainCameraLifecycleOwnership beginRun();
    void endRun(const MainCameraLifecycleOwnership& token);
    void resumeNextLater();

    bool busy_ = false;
    std::deque<Turn> waiting_;
    std::shared_ptr<const int> activeRun_;
    // Lets a resume scheduled on the event loop see that the guard is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    friend struct TurnAwaiter;

public:
    // Actions still queued end with a StateError instead of waiting for ever; a run in progress
    // finishes without touching the guard.
    ~MainCameraLifecycleGuard();
};

template <class F>
auto MainCameraLifecycleGuard::runExclusive(F action)
    -> QCoro::Task<typename std::invoke_result_t<F, const MainCameraLifecycleOwnership&>::value_type> {
    using T = typename std::invoke_result_t<F, const MainCameraLifecycleOwnership&>::value_type;
    const std::shared_ptr<bool> alive = alive_;
    TurnAwaiter turn{this};
    co_await turn;
    const MainCameraLifecycleOwnership token = beginRun();
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await std::invoke(action, token);
        } catch (...) {
            failure = std::current_exception();
        }
        if (*alive) endRun(token);
        if (failure) std::rethrow_exception(failure);
    } else {
        std::optional<T> result;
        try {
            result.emplace(co_await std::invoke(action, token));
        } catch (...) {
            failure = std::current_exception();
        }
        if (*alive) endRun(token);
        if (failure) std::rethrow_exception(failure);
        co_return std::move(*result);
    }
}

}  // namespace zv
