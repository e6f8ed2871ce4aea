#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <qcoro/qcorotask.h>

#include "support/time_scale.h"

namespace zv::test {

// Runs the event loop until pred() holds or timeoutMs, times the time scale (time_scale.h), passes;
// answers pred(). The default is generous: a machine busy with other work may take long for what
// is quick on an idle one. A wait that expects nothing to happen (its answer unused) lasts the
// scaled time too, so it still spans what it means to on a slow machine.
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 20000);

// Lets queued events and zero timers run.
void settle(int rounds = 5);

// Runs a task to completion on the event loop and gives its result (rethrows its error with its
// own type); the events it posted have been sent when it returns. Fails the test when the task does
// not end within timeoutMs, times the time scale.
template <class T>
T await(QCoro::Task<T>&& task, int timeoutMs = 30000) {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    auto runner = [&](QCoro::Task<T> t) -> QCoro::Task<> {
        try {
            value.emplace(co_await std::move(t));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto r = runner(std::move(task));
    if (!waitUntil([&] { return done; }, timeoutMs)) throw std::runtime_error("task did not finish in time");
    // What the task posted last (an event bus's events) reaches its receivers before the caller
    // looks, also when the task ended while posted events were being sent, which defers those.
    QCoreApplication::sendPostedEvents();
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}
void await(QCoro::Task<>&& task, int timeoutMs = 30000);

}  // namespace zv::test
