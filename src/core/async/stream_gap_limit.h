#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/async/event_stream.h"

namespace zv {

namespace detail {

// Closing a stream from the consumer's side wakes a relay waiting on it; cancelling tells its
// producer that nobody listens any more.
template <class T>
void stopListening(EventStream<T>& stream) {
    stream.close();
    stream.cancel();
}

template <class T>
QCoro::Task<> relayWithGapLimit(EventStream<T> source, EventStream<T> out, int gapMs,
                                std::function<std::exception_ptr()> timedOut) {
    auto expired = std::make_shared<bool>(false);
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    QObject::connect(&limit, &QTimer::timeout, [source, expired]() mutable {
        *expired = true;
        stopListening(source);
    });
    out.setOnCancel([source]() mutable { stopListening(source); });
    try {
        while (true) {
            limit.start(gapMs);
            auto next = source.next();
            std::optional<T> value = co_await next;
            limit.stop();
            if (*expired) {
                out.addError(timedOut());
                co_return;
            }
            if (!value) break;
            out.add(std::move(*value));
        }
    } catch (...) {
        out.addError(std::current_exception());
        co_return;
    }
    out.close();
}

}  // namespace detail

// The values, end and error of source, as long as source never stays silent (no value, no end) for
// gapMs: then the returned stream ends with the error timedOut() makes and source is no longer
// listened to. Cancelling the returned stream cancels source.
template <class T>
EventStream<T> limitStreamGaps(EventStream<T> source, int gapMs,
                               std::function<std::exception_ptr()> timedOut) {
    EventStream<T> out;
    detail::relayWithGapLimit(std::move(source), out, gapMs, std::move(timedOut));
    return out;
}

}  // namespace zv
