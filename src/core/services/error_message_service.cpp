/*
 * Turns a failed network call into one English sentence for the user. An exception is first
 * reduced to text, and that text is searched for known words; a response status is instead matched
 * by number, then by range. Both paths put the operation's name into most of their sentences and
 * end in a general one, so unrecognised input still gets a message. Nothing is stored between
 * calls.
 */
#include "core/services/error_message_service.h"

#include <initializer_list>

#include "core/errors/app_errors.h"

namespace zv {

namespace {
// Matches substrings with case, so the caller passes lowered text and lower-case words; an empty
// list gives false.
bool containsAny(const QString& text, std::initializer_list<const char*> words) {
    for (const char* w : words) {
        if (text.contains(QLatin1String(w))) return true;
    }
    return false;
}
}  // namespace

QString ErrorMessageService::getNetworkErrorMessage(const std::exception& error,
                                                    const QString& operationName) {
    // The QString result selects the text overload below, so both entry points share one set of
    // rules.
    return getNetworkErrorMessage(errorText(error), operationName);
}

QString ErrorMessageService::getNetworkErrorMessage(const QString& errorText, const QString& op) {
    const QString text = errorText.toLower();
    // Tested before "connection": "Connection timeout" holds both words and must get the timeout
    // text.
    if (containsAny(text, {"timeout"})) {
        return QStringLiteral(
                   "Connection timeout while fetching %1. Please check your internet connection and try "
                   "again.")
            .arg(op);
    }
    // Being earlier, this also takes texts that name a later group: "ssl socket closed" ends here,
    // not at the certificate message.
    if (containsAny(text, {"socket", "connection"})) {
        return QStringLiteral(
                   "Network connection error while fetching %1. Please check your internet connection and "
                   "try again.")
            .arg(op);
    }
    if (containsAny(text, {"certificate", "ssl", "tls"})) {
        return QStringLiteral(
                   "Security certificate error while fetching %1. Please check your system time and try "
                   "again.")
            .arg(op);
    }
    if (containsAny(text, {"host", "dns"})) {
        return QStringLiteral(
                   "Unable to reach the server for %1. Please check your internet connection and try again.")
            .arg(op);
    }
    if (containsAny(text, {"format", "json"})) {
        return QStringLiteral("Data format error in %1. Please contact support if this issue persists.")
            .arg(op);
    }
    return QStringLiteral(
               "Network error while fetching %1. Please check your internet connection and try again.")
        .arg(op);
}

QString ErrorMessageService::getHttpErrorMessage(int status, const QString& op) {
    switch (status) {
        case 400:
            return QStringLiteral("Bad request when fetching %1. Please try again later.").arg(op);
        case 401:
            return QStringLiteral("Authentication required to access %1.").arg(op);
        case 403:
            return QStringLiteral("Access denied to %1. Please check your permissions.").arg(op);
        case 404:
            return QStringLiteral("%1 not found. The server configuration may have changed.").arg(op);
        case 408:
            return QStringLiteral("Request timeout while fetching %1. Please try again.").arg(op);
        case 429:
            // With no %1 in the text there is no arg() call, which Qt would warn about; 502, 503
            // and 504 do the same.
            return QStringLiteral("Too many requests. Please wait a moment before trying again.");
        case 500:
            return QStringLiteral("Server error while fetching %1. Please try again later.").arg(op);
        case 502:
            return QStringLiteral("Bad gateway error. The server is temporarily unavailable.");
        case 503:
            return QStringLiteral("Service temporarily unavailable. Please try again in a few minutes.");
        case 504:
            return QStringLiteral("Gateway timeout. The server took too long to respond.");
        default:
            break;
    }
    const QString code = QString::number(status);
    if (status >= 500) {
        // The two-argument arg() fills both places in one pass, so a "%2" inside the operation's
        // name stays as it is.
        return QStringLiteral("Server error while fetching %1 (HTTP %2). Please try again later.")
            .arg(op, code);
    }
    // Takes whatever lies below the error range, such as 302, and also 0 or a negative number.
    if (status < 400) {
        return QStringLiteral(
                   "Failed to fetch %1 (HTTP %2). Please check your internet connection and try again.")
            .arg(op, code);
    }
    // Only 400 to 499 without a case of their own are left, such as 418.
    return QStringLiteral(
               "Client error while fetching %1 (HTTP %2). Please check your request and try again.")
        .arg(op, code);
}

}  // namespace zv
