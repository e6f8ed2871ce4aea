#pragma once

#include <optional>

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace zv {

// One image setting as a Bralix camera reports it. Reading never fails on a field: a missing or
// mistyped one takes its default, and "id" and "value" accept loose integers.
struct IspSettingDto {
    int id = 0;
    QString name;
    bool supported = false;
    int value = 0;
    std::optional<bool> isAuto;  // absent: the camera did not say

    // Throws FormatException when the answer is not a JSON object.
    static IspSettingDto fromJson(const nlohmann::ordered_json& json);
    // "id", "name", "supported", "value" and, when known, "is_auto".
    nlohmann::ordered_json toJson() const;

    bool operator==(const IspSettingDto&) const = default;
};

}  // namespace zv
