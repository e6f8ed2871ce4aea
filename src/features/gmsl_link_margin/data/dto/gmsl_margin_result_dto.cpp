/*
 * Reads SDK numbers, sent as integers or doubles, into int and builds the two margins from them.
 */
#include "features/gmsl_link_margin/data/dto/gmsl_margin_result_dto.h"

#include <cmath>
#include <limits>

namespace zv {

std::optional<int> gmslMarginNumber(const EncodableMap& map, const char* key) {
    const EncodableValue* value = map.find(key);
    if (!value) return std::nullopt;
    if (const auto integer = value->integer()) {
        // Values out of range stop at the int limits instead of wrapping: 3000000000 gives
        // 2147483647.
        return static_cast<int>(
            std::clamp<int64_t>(*integer, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    if (const double* real = value->getIf<double>()) {
        // NaN and infinity have no int value, so they count as no number.
        if (!std::isfinite(*real)) return std::nullopt;
        // Rounds towards zero: -2.7 gives -2.
        const double truncated = std::trunc(*real);
        return static_cast<int>(
            std::clamp<double>(truncated, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    return std::nullopt;
}

GmslMarginResultDto GmslMarginResultDto::fromMap(const EncodableMap& map) {
    return GmslMarginResultDto{gmslMarginNumber(map, "forward").value_or(0),
                               gmslMarginNumber(map, "reverse").value_or(0)};
}

}  // namespace zv
