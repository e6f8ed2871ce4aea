#pragma once

#include <optional>

#include "core/errors/app_errors.h"

namespace zv {

// A profile record of a camera entry that could not be read; keeps which one, so that the store's
// message can point at it. Its text form is a format error's.
class ProfileRecordFormatException : public FormatException {
public:
    ProfileRecordFormatException(QString message, std::optional<int> profileIndex)
        : FormatException(std::move(message)), profileIndex_(profileIndex) {}
    std::optional<int> profileIndex() const { return profileIndex_; }

private:
    std::optional<int> profileIndex_;
};

}  // namespace zv
