#pragma once

#include <cmath>
#include <exception>
#include <functional>
#include <utility>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/async/async.h"

namespace zv {

struct RetryPolicy {
    int maxAttempts = 3;
    int initialDelayMs = 2000;
    double backoffFactor = 1.5;
    // Waits between attempts; tests replace it to record the pauses without waiting.
    std::function<QCoro::Task<>(int ms)> wait = [](int ms) { return delay(ms); };
    // Whether a failure is worth another attempt; empty: every failure is. A refused one reaches the
    // caller at once.
    std::function<bool(const std::exception_ptr& failure)> shouldRetry;
};

// Retries a flaky asynchronous operation: at most three attempts, 2 s then 3 s apart; the last
// failure (or one the policy does not retry) reaches the caller unchanged.
class RetryService {
public:
    template <class T>
    static QCoro::Task<T> executeWithRetry(std::function<QCoro::Task<T>()> operation, QString operationName,
                                           RetryPolicy policy = {}) {
        Q_UNUSED(operationName);
        int waitMs = policy.initialDelayMs;
        for (int attempt = 1;; ++attempt) {
            std::exception_ptr failure;
            try {
                co_return co_await operation();
            } catch (...) {
                failure = std::current_exception();
            }
            if (attempt >= policy.maxAttempts || (policy.shouldRetry && !policy.shouldRetry(failure))) {
                std::rethrow_exception(failure);
            }
            co_await policy.wait(waitMs);
            waitMs = static_cast<int>(std::lround(waitMs * policy.backoffFactor));
        }
    }
};

}  // namespace zv
