#pragma once

#include "core/errors/app_errors.h"

namespace zv {

// A driver package that could not be downloaded or verified; its text form is the message.
class OnlineDriverPackageException : public AppError {
public:
    using AppError::AppError;
    QString toText() const override { return message(); }
};

// A driver package that could not be unpacked, or whose installer script is not usable.
class OnlineDriverPackageExtractionException : public AppError {
public:
    using AppError::AppError;
    QString toText() const override { return message(); }
};

}  // namespace zv
