#pragma once

#include <exception>
#include <optional>
#include <utility>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/async/async.h"
#include "features/property_controls/domain/exceptions/property_control_exceptions.h"

namespace zv {

// Bounds every property call into the camera SDK and turns its failures into property errors. A
// call that runs out of time is not cancelled: the SDK may still answer, and that answer is dropped.
class SdkResultHandler {
public:
    static constexpr int kDefaultTimeoutMs = 3000;

    explicit SdkResultHandler(int timeoutMs = kDefaultTimeoutMs) : timeoutMs_(timeoutMs) {}

    int timeoutMs() const { return timeoutMs_; }

    // The call's result; an absent one fails with "No data returned for <operation>".
    template <class T>
    QCoro::Task<T> handleCallWithData(QCoro::Task<std::optional<T>> call, QString operation) const {
        return withData<T>(std::move(call), std::move(operation), timeoutMs_);
    }
    QCoro::Task<> handleCallVoid(QCoro::Task<> call, QString operation) const;

    // The property error that failure of operation becomes (a property error passes unchanged).
    static std::exception_ptr convert(const std::exception_ptr& failure, const QString& operation);
    // "Timeout: <operation> did not complete within 3 seconds"
    static QString timeoutMessage(const QString& operation, int timeoutMs);

private:
    // Runs the call under the limit; a timeout gets the operation's own message.
    template <class T>
    static QCoro::Task<T> limited(QCoro::Task<T> call, QString operation, int timeoutMs) {
        std::optional<T> result;
        std::exception_ptr failure;
        try {
            auto bounded = withTimeout(std::move(call), timeoutMs);
            result.emplace(co_await std::move(bounded));
        } catch (const TimeoutException&) {
            failure =
                std::make_exception_ptr(TimeoutException(timeoutMessage(operation, timeoutMs).toStdString()));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) std::rethrow_exception(failure);
        co_return std::move(*result);
    }

    template <class T>
    static QCoro::Task<T> withData(QCoro::Task<std::optional<T>> call, QString operation, int timeoutMs) {
        std::optional<T> result;
        std::exception_ptr failure;
        try {
            auto bounded = limited(std::move(call), operation, timeoutMs);
            result = co_await std::move(bounded);
            if (!result) throw PropertySdkException(QStringLiteral("No data returned for ") + operation);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) std::rethrow_exception(convert(failure, operation));
        co_return std::move(*result);
    }

    int timeoutMs_;
};

}  // namespace zv
