#pragma once

#include <exception>

#include <QString>

#include "core/errors/app_errors.h"

namespace zv {

// A failed version check, with the error that caused it (none when it began here). The message is
// the text a user may read, alike for many failures ("Data format error in app version check...");
// reason names the one that happened (the answer's size, its nesting, a key's type, a refused
// redirect ...) and the text form carries it into the log.
class AppUpdateException : public AppError {
public:
    explicit AppUpdateException(QString message, std::exception_ptr cause = nullptr, QString reason = {})
        : AppError(std::move(message)), cause_(std::move(cause)), reason_(std::move(reason)) {}
    const std::exception_ptr& cause() const { return cause_; }
    // Empty when the message says it all.
    const QString& reason() const { return reason_; }
    // "<type>: <message>", then " Cause: <reason>" when there is one.
    QString toText() const override {
        QString text = typeName() + QStringLiteral(": ") + message();
        if (!reason_.isEmpty()) text += QStringLiteral(" Cause: ") + reason_;
        return text;
    }
    virtual QString typeName() const { return QStringLiteral("AppUpdateException"); }

private:
    std::exception_ptr cause_;
    QString reason_;
};

class AppUpdateServerException : public AppUpdateException {
public:
    using AppUpdateException::AppUpdateException;
    QString typeName() const override { return QStringLiteral("AppUpdateServerException"); }
};

class AppUpdateValidationException : public AppUpdateException {
public:
    using AppUpdateException::AppUpdateException;
    QString typeName() const override { return QStringLiteral("AppUpdateValidationException"); }
};

}  // namespace zv
