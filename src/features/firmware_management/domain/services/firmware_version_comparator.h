#pragma once

#include <optional>

#include <QString>

namespace zv {

// Orders version texts by their runs of decimal digits; letters and separators play no part.
struct FirmwareVersionComparator {
    // -1, 0 or 1; nothing when either side has no digits.
    static std::optional<int> compare(const QString& left, const QString& right);
};

}  // namespace zv
