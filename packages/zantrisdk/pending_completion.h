#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/async/async.h"

namespace zv {

// A one-shot result holder: completes once, with a value or an error; later attempts are ignored.
// One waiter at a time; the waiter is resumed from the event loop, never inside complete().
template <class T>
class PendingCompletion : public std::enable_shared_from_this<PendingCompletion<T>> {
public:
    bool isCompleted() const { return completed_; }

    void complete(T value) {
        if (completed_) return;
        completed_ = true;
        value_.emplace(std::move(value));
        wakeWaiter();
    }

    void completeError(std::exception_ptr error) {
        if (completed_) return;
        completed_ = true;
        error_ = std::move(error);
        wakeWaiter();
    }

    // The value or error of the completion. With timeoutMs >= 0, throws TimeoutException when
    // nothing arrives in time (the holder itself stays open).
    QCoro::Task<T> wait(int timeoutMs = -1) {
        auto self = this->shared_from_this();
        if (!self->completed_) {
            // Named: a temporary awaiter in the co_await expression is destroyed twice by GCC 12.
            Awaiter awaiter{self, timeoutMs};
            co_await awaiter;
        }
        if (!self->completed_) throw TimeoutException();
        if (self->error_) std::rethrow_exception(self->error_);
        // A copy: co_return of the held value would move it out for any later waiter.
        T result = *self->value_;
        co_return result;
    }

private:
    struct Awaiter {
        std::shared_ptr<PendingCompletion> self;
        int timeoutMs;
        bool await_ready() const noexcept { return self->completed_; }
        void await_suspend(std::coroutine_handle<> h) {
            self->waiter_ = h;
            if (timeoutMs >= 0) {
                self->timer_ = std::make_unique<QTimer>();
                self->timer_->setSingleShot(true);
                QObject::connect(self->timer_.get(), &QTimer::timeout,
                                 [weak = std::weak_ptr<PendingCompletion>(self)] {
                                     if (auto s = weak.lock()) s->wakeWaiter();
                                 });
                self->timer_->start(timeoutMs);
            }
        }
        void await_resume() const noexcept {}
    };

    void wakeWaiter() {
        if (timer_) timer_->stop();
        if (auto h = std::exchange(waiter_, {})) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
        }
    }

    bool completed_ = false;
    std::optional<T> value_;
    std::exception_ptr error_;
    std::coroutine_handle<> waiter_;
    std::unique_ptr<QTimer> timer_;
};

}  // namespace zv
