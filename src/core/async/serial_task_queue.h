#pragma once

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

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
    // Steps still waiting fail with a std::runtime_error (from the event loop) instead of waiting for
    // ever; a step running goes on without the queue.
    ~SerialTaskQueue();

    // Starts at once when nothing runs, else after every step queued before it has ended. The task
    // completes with the step and rethrows its failure.
    QCoro::Task<void> run(Step step);

    // A step runs or waits.
    bool isBusy() const { return busy_; }

private:
    struct Waiting {
        std::coroutine_handle<> step;
        std::shared_ptr<bool> refused;
    };
    struct TurnAwaiter {
        SerialTaskQueue* queue;
        // Set when the queue went away before this step's turn.
        std::shared_ptr<bool> refused = std::make_shared<bool>(false);
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { queue->waiting_.push_back(Waiting{h, refused}); }
        void await_resume() const {
            if (*refused) throwGone();
        }
    };

    [[noreturn]] static void throwGone();

    // Hands the queue to the next waiting step (on a later turn of the event loop) or frees it.
    void finishStep();

    bool busy_ = false;
    // The next step stays here until its turn actually comes, so a queue that goes first still
    // finds it.
    std::deque<Waiting> waiting_;
    // Lets a step that outlives the queue see that it is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zv
