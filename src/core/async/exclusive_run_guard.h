#pragma once

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <QString>

#include <qcoro/qcorotask.h>

namespace zv {

class ExclusiveRunGuard;

// The token of one exclusive run. Copies share the run's identity; every run gets a new one, so
// a token kept after its run (by a timer or a listener) is told apart from the current one.
class ExclusiveRunOwnership {
public:
    const ExclusiveRunGuard* guard() const { return guard_; }
    // Same run, not equal values: two runs never share an identity.
    bool isSameRunAs(const ExclusiveRunOwnership& other) const { return run_ == other.run_; }

private:
    friend class ExclusiveRunGuard;
    ExclusiveRunOwnership(const ExclusiveRunGuard* guard, std::shared_ptr<const int> run)
        : guard_(guard), run_(std::move(run)) {}

    const ExclusiveRunGuard* guard_;
    std::shared_ptr<const int> run_;  // shared: the run's identity, held by every copy of the token
};

// Runs asynchronous actions one at a time, in the order they were asked for, and hands each run a
// token that the work it calls can check. Not re-entrant: an action that waits on a nested
// runExclusive never ends; work inside a run takes the run's token instead. UI thread only.
class ExclusiveRunGuard {
public:
    // name: what the guard orders, in its failure texts ("main camera lifecycle").
    explicit ExclusiveRunGuard(QString name);
    ExclusiveRunGuard(const ExclusiveRunGuard&) = delete;
    ExclusiveRunGuard& operator=(const ExclusiveRunGuard&) = delete;

    // Queues the action; it starts in a later turn of the event loop, after every action queued
    // before it has ended. The task runs whether or not the caller awaits it; it gives the
    // action's result or rethrows its failure. A failure never holds up the actions behind it.
    template <class F>
    auto runExclusive(F action)
        -> QCoro::Task<typename std::invoke_result_t<F, const ExclusiveRunOwnership&>::value_type>;

    // Throws StateError "<Name> ownership is not active." unless the token was issued by this guard
    // for the run now active.
    void assertOwnership(const ExclusiveRunOwnership& ownership) const;

    bool isBusy() const { return busy_; }

private:
    struct Turn {
        std::coroutine_handle<> waiter;
        std::shared_ptr<bool> refused;
    };
    struct TurnAwaiter {
        ExclusiveRunGuard* guard;
        // The guard's name, kept for a turn refused after the guard is gone.
        std::shared_ptr<const QString> name;
        // Set when the guard went away before this turn came: the action never runs.
        std::shared_ptr<bool> refused = std::make_shared<bool>(false);
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { guard->enqueue(h, refused); }
        void await_resume() const {
            if (*refused) throwDisposed(*name);
        }
    };

    [[noreturn]] static void throwDisposed(const QString& name);
    void enqueue(std::coroutine_handle<> waiter, std::shared_ptr<bool> refused);
    ExclusiveRunOwnership beginRun();
    void endRun(const ExclusiveRunOwnership& token);
    void resumeNextLater();

    std::shared_ptr<const QString> name_;  // shared: with turns refused after the guard is gone
    bool busy_ = false;
    std::deque<Turn> waiting_;
    std::shared_ptr<const int> activeRun_;  // shared: with the tokens of the active run
    // Lets a resume scheduled on the event loop see that the guard is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    friend struct TurnAwaiter;

public:
    // Actions still queued end with a StateError instead of waiting for ever; a run in progress
    // finishes without touching the guard.
    virtual ~ExclusiveRunGuard();
};

template <class F>
auto ExclusiveRunGuard::runExclusive(F action)
    -> QCoro::Task<typename std::invoke_result_t<F, const ExclusiveRunOwnership&>::value_type> {
    using T = typename std::invoke_result_t<F, const ExclusiveRunOwnership&>::value_type;
    const std::shared_ptr<bool> alive = alive_;
    TurnAwaiter turn{this, name_};
    co_await turn;
    const ExclusiveRunOwnership token = beginRun();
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
