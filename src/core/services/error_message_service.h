#pragma once

#include <exception>

#include <QString>

namespace zv {

// User texts for failed network calls.
class ErrorMessageService {
public:
    static inline const QString kDefaultOperation = QStringLiteral("app version check");

    // Picks the message by words in the error's text form (first match in a fixed order wins).
    static QString getNetworkErrorMessage(const QString& errorText,
                                          const QString& operationName = kDefaultOperation);
    static QString getNetworkErrorMessage(const std::exception& error,
                                          const QString& operationName = kDefaultOperation);
    // For a response status other than 200.
    static QString getHttpErrorMessage(int statusCode, const QString& operationName = kDefaultOperation);
};

}  // namespace zv
