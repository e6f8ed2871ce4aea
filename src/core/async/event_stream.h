#pragma once

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>

namespace zv {

// Single-subscription stream: items and one error are buffered until the one consumer asks
// for them; the stream ends with close() or with its first error.
// Producer: add / addError / close. Consumer: `while (auto v = co_await s.next()) {...}`;
// next() throws the stream's error and yields std::nullopt once closed.
template <class T>
class EventStream {
    struct State {
        std::deque<T> items;
        std::exception_ptr error;
        bool closed = false;
        bool cancelled = false;
        std::coroutine_handle<> waiter;
        std::function<void()> onCancel;

        void wake() {
            if (auto h = std::exchange(waiter, {})) {
                // Resume from the event loop, never inside the producer's call.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
            }
        }
    };

public:
    EventStream() : s_(std::make_shared<State>()) {}

    void add(T value) {
        if (s_->closed || s_->cancelled) return;
        s_->items.push_back(std::move(value));
        s_->wake();
    }
    void addError(std::exception_ptr e) {
        if (s_->closed || s_->cancelled) return;
        s_->error = std::move(e);
        s_->closed = true;
        s_->wake();
    }
    template <class E>
    void addError(E e) {
        addError(std::make_exception_ptr(std::move(e)));
    }
    void close() {
        if (s_->closed) return;
        s_->closed = true;
        s_->wake();
    }
    bool isClosed() const { return s_->closed; }
    bool isCancelled() const { return s_->cancelled; }

    // Called once when the consumer cancels.
    void setOnCancel(std::function<void()> f) { s_->onCancel = std::move(f); }
    void cancel() {
        if (s_->cancelled) return;
        s_->cancelled = true;
        s_->items.clear();
        if (auto f = std::exchange(s_->onCancel, {})) f();
    }

    struct NextAwaiter {
        std::shared_ptr<State> s;
        bool await_ready() const noexcept { return !s->items.empty() || s->closed || s->cancelled; }
        void await_suspend(std::coroutine_handle<> h) { s->waiter = h; }
        std::optional<T> await_resume() {
            if (!s->items.empty()) {
                T v = std::move(s->items.front());
                s->items.pop_front();
                return v;
            }
            if (s->error) {
                auto e = std::exchange(s->error, nullptr);
                std::rethrow_exception(e);
            }
            return std::nullopt;
        }
    };
    NextAwaiter next() { return NextAwaiter{s_}; }

private:
    std::shared_ptr<State> s_;  // shared: every copy of the stream and a waiting consumer's awaiter
};

}  // namespace zv
