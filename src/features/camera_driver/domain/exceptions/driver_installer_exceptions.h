#pragma once

#include "core/errors/app_errors.h"

namespace zv {

// No polkit authentication is possible in this desktop session; the installer did not run.
class PkexecFallbackRequiredException : public AppError {
public:
    PkexecFallbackRequiredException() : AppError(QStringLiteral("PkexecFallbackRequiredException")) {}
    QString toText() const override { return message(); }
};

// Neither reboot command started a reboot; the text is the message.
class SystemRebootException : public AppError {
public:
    using AppError::AppError;
    QString toText() const override { return message(); }
};

}  // namespace zv
