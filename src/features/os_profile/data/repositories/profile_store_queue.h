#pragma once

#include <coroutine>
#include <deque>

namespace zv {

// Lets the store's operations run one at a time in call order, each from its first read to its
// last write, although they wait on the event loop in between.
class ProfileStoreQueue {
public:
    // Held while an operation runs; the next one starts in a later turn of the event loop.
    class Turn {
    public:
        explicit Turn(ProfileStoreQueue* queue) : queue_(queue) {}
        Turn(Turn&& other) noexcept : queue_(other.queue_) { other.queue_ = nullptr; }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        Turn& operator=(Turn&&) = delete;
        ~Turn() {
            if (queue_) queue_->release();
        }

    private:
        ProfileStoreQueue* queue_;
    };

    struct Acquire {
        ProfileStoreQueue* queue;
        bool await_ready() const noexcept {
            if (queue->busy_) return false;
            queue->busy_ = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiter) { queue->waiters_.push_back(waiter); }
        Turn await_resume() const noexcept { return Turn(queue); }
    };

    Acquire acquire() { return Acquire{this}; }
    bool isBusy() const { return busy_; }

private:
    void release();

    bool busy_ = false;
    std::deque<std::coroutine_handle<>> waiters_;
};

}  // namespace zv
