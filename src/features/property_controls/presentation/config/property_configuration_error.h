#pragma once

#include "core/errors/app_errors.h"

namespace zv {

// A constant property table that does not fit the control built from it: a programming error,
// raised when the section is first built. The text is the message.
class PropertyConfigurationError : public AppError {
public:
    using AppError::AppError;
    QString toText() const override { return message(); }
};

}  // namespace zv
