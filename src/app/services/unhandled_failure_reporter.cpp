/*
 * Wraps a detached task in a coroutine that catches whatever it throws and passes the text to the
 * error log.
 */
#include "app/services/unhandled_failure_reporter.h"

#include <exception>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"

namespace zv {

namespace {
// Both parameters are taken by value so that they live in the coroutine frame after the caller has
// returned.
QCoro::Task<> guarded(QCoro::Task<> task, QString tag) {
    try {
        co_await std::move(task);
    } catch (...) {
        reportUnhandledFailure(errorText(std::current_exception()), tag);
    }
}
}  // namespace

void runReportingFailures(QCoro::Task<> task, const QString& tag) { guarded(std::move(task), tag); }

void reportUnhandledFailure(const QString& text, const QString& tag) {
    devLogError(QStringLiteral("Unhandled asynchronous failure"), tag, text);
}

}  // namespace zv
