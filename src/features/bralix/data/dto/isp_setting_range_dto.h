#pragma once

#include <optional>

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace zv {

// The range of one image setting as a Bralix camera reports it. A range that does not say whether
// the setting is supported counts as supported; a bound that is no integer is absent.
struct IspSettingRangeDto {
    QString name;
    bool supported = true;
    std::optional<int> min;
    std::optional<int> max;
    std::optional<int> step;
    std::optional<int> defaultValue;  // "default"

    // Throws FormatException when the answer is not a JSON object.
    static IspSettingRangeDto fromJson(const nlohmann::ordered_json& json);
    // "name" and "supported" always, each bound only when present.
    nlohmann::ordered_json toJson() const;

    bool operator==(const IspSettingRangeDto&) const = default;
};

}  // namespace zv
