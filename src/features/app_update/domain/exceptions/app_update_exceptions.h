#pragma once

#include <exception>

#include <QString>

#include "core/errors/app_errors.h"

namespace zv {

// A failed version check, with the error that caused it (none when it began here).
class AppUpdateException : public AppError {
public:
    explicit AppUpdateException(QString message, std::exception_ptr cause = nullptr)
        : AppError(std::move(message)), cause_(std::move(cause)) {}
    const std::exception_ptr& cause() const { return cause_; }
    QString toText() const override { return typeName() + QStringLiteral(": ") + message(); }
    virtual QString typeName() const { return QStringLiteral("AppUpdateException"); }

private:
    std::exception_ptr cause_;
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
