/*
 * Reads and writes the range of one image setting. Name and supported keep their defaults on a
 * missing or mistyped key, while the four numbers share one helper that leaves an unusable value
 * empty instead of 0.
 */
#include "features/bralix/data/dto/isp_setting_range_dto.h"

#include <nlohmann/json.hpp>

#include "core/errors/app_errors.h"
#include "features/bralix/data/dto/lenient_json_values.h"

namespace zv {

namespace {
// Two cases end empty: no such key, and a value lenientInt refuses. "10" gives 10, "ten" gives
// nothing.
std::optional<int> bound(const nlohmann::ordered_json& json, const char* key) {
    const auto it = json.find(key);
    return it == json.end() ? std::nullopt : lenientInt(*it);
}
}  // namespace

IspSettingRangeDto IspSettingRangeDto::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object())
        throw FormatException(QStringLiteral("An image setting range must be a JSON object"));
    IspSettingRangeDto dto;
    if (const auto it = json.find("name"); it != json.end() && it->is_string()) {
        dto.name = QString::fromStdString(it->get<std::string>());
    }
    if (const auto it = json.find("supported"); it != json.end() && it->is_boolean())
        dto.supported = it->get<bool>();
    dto.min = bound(json, "min");
    dto.max = bound(json, "max");
    dto.step = bound(json, "step");
    dto.defaultValue = bound(json, "default");
    return dto;
}

nlohmann::ordered_json IspSettingRangeDto::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["name"] = name.toStdString();
    json["supported"] = supported;
    // An empty bound writes no key, so a real 0 and an absent bound stay apart in the JSON.
    if (min) json["min"] = *min;
    if (max) json["max"] = *max;
    if (step) json["step"] = *step;
    if (defaultValue) json["default"] = *defaultValue;
    return json;
}

}  // namespace zv
