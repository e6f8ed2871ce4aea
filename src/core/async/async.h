#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

namespace zv {

class TimeoutException : public std::runtime_error {
public:
    explicit TimeoutException(const std::string& what = "Future not completed") : std::runtime_error(what) {}
};

// Waits at least ms milliseconds on the event loop. A precise timer, because a coarse one may fire
// up to 5% early and callers count on the pause as a lower bound (a camera settling).
inline QCoro::Task<> delay(int ms) {
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

namespace detail {
class CompletionSignal : public QObject {
    Q_OBJECT
signals:
    void done();
};
}  // namespace detail

// Races a running task against a timer. On time-out throws TimeoutException; the task goes on
// running (tasks cannot be cancelled) and its late result is discarded.
template <class T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, int ms) {
    struct Shared {
        std::optional<T> value;
        std::exception_ptr error;
        bool finished = false;
        detail::CompletionSignal signal;
        // Precise for the reason delay() is: a coarse timer ends a 3000 ms limit up to 150 ms early.
        QTimer limit;
    };
    // shared: the runner goes on after a time-out ends this frame.
    auto shared = std::make_shared<Shared>();
    auto runner = [](QCoro::Task<T> t, std::shared_ptr<Shared> s) -> QCoro::Task<> {
        try {
            s->value.emplace(co_await std::move(t));
        } catch (...) {
            s->error = std::current_exception();
        }
        s->finished = true;
        emit s->signal.done();
    };
    runner(std::move(task), shared);
    if (!shared->finished) {
        shared->limit.setTimerType(Qt::PreciseTimer);
        shared->limit.setSingleShot(true);
        // Direct: while this frame waits the runner still holds shared, so the timer outlives its signal.
        QObject::connect(&shared->limit, &QTimer::timeout, &shared->signal, &detail::CompletionSignal::done);
        shared->limit.start(ms);
        auto done = qCoro(&shared->signal, &detail::CompletionSignal::done);
        co_await std::move(done);
    }
    if (!shared->finished) throw TimeoutException();
    if (shared->error) std::rethrow_exception(shared->error);
    co_return std::move(*shared->value);
}

inline QCoro::Task<> withTimeout(QCoro::Task<> task, int ms) {
    auto wrapped = [](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    };
    auto completion = wrapped(std::move(task));
    auto limited = withTimeout<bool>(std::move(completion), ms);
    co_await std::move(limited);
}

}  // namespace zv
