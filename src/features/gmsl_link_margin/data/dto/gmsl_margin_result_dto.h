#pragma once

#include <optional>

#include "features/gmsl_link_margin/domain/entities/gmsl_margin_result.h"
#include "zantrisdk/zn_types.h"

namespace zv {

// A number of an SDK answer truncated to an integer; none when missing, null or not a number.
std::optional<int> gmslMarginNumber(const EncodableMap& map, const char* key);

// The two margins of the SDK's completion map; a missing or null margin reads as 0.
struct GmslMarginResultDto {
    int forward = 0;
    int reverse = 0;

    static GmslMarginResultDto fromMap(const EncodableMap& map);
    GmslMarginResult toEntity() const { return GmslMarginResult{forward, reverse}; }
};

}  // namespace zv
