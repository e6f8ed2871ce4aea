#pragma once

#include "core/errors/app_errors.h"

namespace zv {

// An answer of the driver registry that cannot be read; its text form is the message alone.
class DriverRegistryApiException : public AppError {
public:
    using AppError::AppError;
    QString toText() const override { return message(); }
};

}  // namespace zv
