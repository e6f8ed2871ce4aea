#include "core/async/serial_task_queue.h"

#include <exception>
#include <utility>

#include <QTimer>

namespace zv {

QCoro::Task<void> SerialTaskQueue::run(Step step) {
    const std::shared_ptr<bool> alive = alive_;
    if (busy_) {
        // The step ahead hands the queue over still busy, so no later caller can overtake this one.
        TurnAwaiter turn{this};
        co_await turn;
    } else {
        busy_ = true;
    }
    std::exception_ptr failure;
    try {
        auto task = step();
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (*alive) finishStep();
    if (failure) std::rethrow_exception(failure);
}

void SerialTaskQueue::finishStep() {
    if (waiting_.empty()) {
        busy_ = false;
        return;
    }
    const std::coroutine_handle<> next = waiting_.front();
    waiting_.pop_front();
    // Resumed from the event loop, not from inside the finishing step's frame.
    QTimer::singleShot(0, [next, alive = alive_] {
        if (*alive) next.resume();
    });
}

}  // namespace zv
