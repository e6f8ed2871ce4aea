/*
 * Pumps the calling thread's event loop by hand, so that tests can wait for conditions, coroutine
 * tasks and queued events.
 */
#include "support/test_support.h"

#include <QEventLoop>

namespace zv::test {

bool waitUntil(const std::function<bool()>& pred, int timeoutMs) {
    QDeadlineTimer deadline(scaledMs(timeoutMs));
    while (!pred()) {
        if (deadline.hasExpired()) return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
        if (!pred()) QThread::msleep(1);
    }
    return true;
}

void await(QCoro::Task<>&& task, int timeoutMs) {
    auto wrapped = [](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    };
    // The template await must have a value to return, so the void task is wrapped in one that
    // yields true; its exceptions still pass through.
    await<bool>(wrapped(std::move(task)), timeoutMs);
}

void settle(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

}  // namespace zv::test
