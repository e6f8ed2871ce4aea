#include "core/async/serial_task_queue.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

namespace zv {

SerialTaskQueue::~SerialTaskQueue() {
    *alive_ = false;
    for (const Waiting& waiting : waiting_) {
        *waiting.refused = true;
        const std::coroutine_handle<> step = waiting.step;
        if (QCoreApplication::instance() == nullptr ||
            !QMetaObject::invokeMethod(
                QCoreApplication::instance(), [step] { step.resume(); }, Qt::QueuedConnection)) {
            step.resume();
        }
    }
}

void SerialTaskQueue::throwGone() {
    throw std::runtime_error("The step queue was disposed before the step ran.");
}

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
    // Resumed from the event loop, not from inside the finishing step's frame; the queue stays busy
    // meanwhile, so no later caller overtakes it.
    QTimer::singleShot(0, [this, alive = alive_] {
        if (!*alive || waiting_.empty()) return;
        const std::coroutine_handle<> next = waiting_.front().step;
        waiting_.pop_front();
        next.resume();
    });
}

}  // namespace zv
