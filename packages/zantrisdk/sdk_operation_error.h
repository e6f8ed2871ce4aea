#pragma once

#include "core/errors/app_errors.h"

namespace zv {

// A long SDK operation that the native side reported as failed; its text is the SDK's own error
// text, unchanged.
class SdkOperationError : public AppError {
public:
    using AppError::AppError;
    QString toText() const override { return message(); }
};

}  // namespace zv
