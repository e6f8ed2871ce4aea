/*
 * Converts a JSON value to an int or to nothing; lenientInt hands JSON integers to strictInt and
 * deals with fractions and text itself.
 */
#include "features/bralix/data/dto/lenient_json_values.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <QString>

#include <nlohmann/json.hpp>

namespace zv {

namespace {
constexpr double kMinInt = std::numeric_limits<int>::min();
constexpr double kMaxInt = std::numeric_limits<int>::max();
}  // namespace

std::optional<int> strictInt(const nlohmann::ordered_json& value) {
    // Asked first because is_number_integer is also true for unsigned values, and one above the
    // int64 range would turn negative when read as int64.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
        return static_cast<int>(v);
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
        return static_cast<int>(v);
    }
    return std::nullopt;
}

std::optional<int> lenientInt(const nlohmann::ordered_json& value) {
    if (value.is_number_integer()) return strictInt(value);
    if (value.is_number_float()) {
        // Truncation comes before the range check: -12.9 gives -12, and 2147483647.5 still fits as
        // 2147483647.
        const double t = std::trunc(value.get<double>());
        if (!std::isfinite(t) || t < kMinInt || t > kMaxInt) return std::nullopt;
        return static_cast<int>(t);
    }
    if (value.is_string()) {
        bool ok = false;
        // toInt clears ok for "12.5", for empty text and on overflow.
        const int v = QString::fromStdString(value.get<std::string>()).trimmed().toInt(&ok, 10);
        if (ok) return v;
    }
    return std::nullopt;
}

}  // namespace zv
