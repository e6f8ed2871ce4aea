#pragma once

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>

namespace zv {

// Runs asynchronous steps strictly one after another, in the order they were queued, whatever
// their callers do with the returned tasks. A failed step fails only its own task; the steps
// behind it still run. UI thread only.
class SerialTaskQueue {
public:
    using Step = std::function<QCoro::Task<void>()>;

    SerialTaskQueue() = default;
    SerialTaskQueue(const SerialTaskQueue&) = delete;
    SerialTaskQueue& operator=(const SerialTaskQueue&) = delete;
    ~SerialTaskQueue() { *alive_ = false; }

    // Starts at once when nothing runs, else after every step queued before it has ended. The task
    // completes with the step and rethrows its failure.
    QCoro::Task<void> run(Step step);

    // A step runs or waits.
    bool isBusy() const { return busy_; }

private:
    struct TurnAwaiter {
        SerialTaskQueue* queue;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { queue->waiting_.push_back(h); }
        void await_resume() const noexcept {}
    };

    // Hands the queue to the next waiting step (on a later turn of the event loop) or frees it.
    void finishStep();

    bool busy_ = false;
    std::deque<std::coroutine_handle<>> waiting_;
    // Lets a step that outlives the queue see that it is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zv
