/*
 * Puts a time limit on SDK calls and translates what they throw into property errors. A void call
 * is first given a dummy result so that it can share the limiting code used by calls with data.
 * Any failure then goes through convert, which picks the property error by exception type and, for
 * platform errors, by wording.
 */
#include "features/property_controls/data/services/sdk_result_handler.h"

#include "core/errors/app_errors.h"
#include "features/property_controls/data/exceptions/sdk_data_format_exception.h"

namespace zv {

namespace {

// How the SDK words an operation that the camera or its firmware does not offer.
bool soundsUnsupported(const PlatformException& error) {
    // Message and details are searched as one lower-case text, so a phrase is found in either
    // field and in any letter case. Phrases added below must be lower case themselves, or they
    // never match.
    const QString text =
        (error.rawMessage().value_or(nullText()) + QLatin1Char(' ') + error.details().value_or(nullText()))
            .toLower();
    return text.contains(QStringLiteral("cannot support this function")) ||
           text.contains(QStringLiteral("failed to get isp image processing")) ||
           text.contains(QStringLiteral("failed to get uvc image processing"));
}

// limited stores its result in a std::optional, which cannot hold void; the true returned here
// only marks completion.
QCoro::Task<bool> completed(QCoro::Task<> call) {
    co_await std::move(call);
    co_return true;
}

}  // namespace

QString SdkResultHandler::timeoutMessage(const QString& operation, int timeoutMs) {
    // Dividing by 1000.0 keeps fractions: 3000 gives "3" and 2500 gives "2.5", where integer
    // division would give 2.
    return QStringLiteral("Timeout: %1 did not complete within %2 seconds")
        .arg(operation, QString::number(timeoutMs / 1000.0));
}

QCoro::Task<> SdkResultHandler::handleCallVoid(QCoro::Task<> call, QString operation) const {
    // Copied before the first await, so nothing of the handler is read after the coroutine
    // resumes.
    const int timeoutMs = timeoutMs_;
    std::exception_ptr failure;
    try {
        auto done = completed(std::move(call));
        auto bounded = limited(std::move(done), operation, timeoutMs);
        co_await std::move(bounded);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(convert(failure, operation));
}

std::exception_ptr SdkResultHandler::convert(const std::exception_ptr& failure, const QString& operation) {
    try {
        // Rethrowing is the way to sort an exception_ptr by type. Property errors are caught first
        // and returned as the same pointer, so converting twice adds no second wrapper.
        std::rethrow_exception(failure);
    } catch (const PropertyControlException&) {
        return failure;
    } catch (const PlatformException& e) {
        if (soundsUnsupported(e)) {
            return std::make_exception_ptr(PropertyUnsupportedException(
                QStringLiteral("Unsupported ") + operation + QStringLiteral(": ") + e.toText(), failure));
        }
        return std::make_exception_ptr(PropertySdkException(
            QStringLiteral("Error during ") + operation + QStringLiteral(": ") + e.toText(), failure));
    } catch (const SdkDataFormatException& e) {
        return std::make_exception_ptr(PropertySdkException(
            QStringLiteral("SDK data format error in ") + operation + QStringLiteral(": ") + e.message(),
            failure));
    } catch (const TimeoutException& e) {
        // The text is taken over without a prefix because limited has already put the operation
        // and the time limit into it.
        return std::make_exception_ptr(PropertyTimeoutException(QString::fromStdString(e.what()), failure));
    } catch (...) {
        return std::make_exception_ptr(PropertySdkException(
            QStringLiteral("Error during ") + operation + QStringLiteral(": ") + errorText(failure),
            failure));
    }
}

}  // namespace zv
