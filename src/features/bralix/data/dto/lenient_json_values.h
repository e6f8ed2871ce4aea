#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace zv {

// The camera's loose integers: an integer as it is, any other number truncated toward zero, a text
// parsed as a decimal integer. Anything else, and anything outside the 32-bit range, is not an
// integer (never a wrapped or saturated value).
std::optional<int> lenientInt(const nlohmann::ordered_json& value);

// An integer of the 32-bit range written as a JSON integer; 12.5, 12.0, "12" and 3e9 are not.
std::optional<int> strictInt(const nlohmann::ordered_json& value);

}  // namespace zv
