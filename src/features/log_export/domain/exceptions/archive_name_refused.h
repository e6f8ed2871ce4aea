#pragma once

#include "core/errors/app_errors.h"

namespace zv {

// A typed archive name that is not a plain file name. Its text is the reason in the user's words,
// shown as it is after "Export failed: ".
class ArchiveNameRefused : public AppError {
public:
    using AppError::AppError;
    QString toText() const override { return message(); }
};

}  // namespace zv
