/*
 * Converts one image setting between JSON and the DTO: reading starts from the defaults and
 * replaces a field when its key holds a usable value, and writing builds a new object in a fixed
 * key order.
 */
#include "features/bralix/data/dto/isp_setting_dto.h"

#include <nlohmann/json.hpp>

#include "core/errors/app_errors.h"
#include "features/bralix/data/dto/lenient_json_values.h"

namespace zv {

namespace {
// Null for a missing key; otherwise the pointer leads into the given JSON.
const nlohmann::ordered_json* field(const nlohmann::ordered_json& json, const char* key) {
    const auto it = json.find(key);
    return it == json.end() ? nullptr : &*it;
}
}  // namespace

IspSettingDto IspSettingDto::fromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) throw FormatException(QStringLiteral("An image setting must be a JSON object"));
    IspSettingDto dto;
    // " 7 " and 7.9 both read 7; null or 3000000000 falls back to 0.
    if (const auto* v = field(json, "id")) dto.id = lenientInt(*v).value_or(0);
    if (const auto* v = field(json, "name"); v && v->is_string())
        dto.name = QString::fromStdString(v->get<std::string>());
    if (const auto* v = field(json, "supported"); v && v->is_boolean()) dto.supported = v->get<bool>();
    if (const auto* v = field(json, "value")) dto.value = lenientInt(*v).value_or(0);
    if (const auto* v = field(json, "is_auto"); v && v->is_boolean()) dto.isAuto = v->get<bool>();
    return dto;
}

nlohmann::ordered_json IspSettingDto::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = id;
    json["name"] = name.toStdString();
    json["supported"] = supported;
    json["value"] = value;
    // Left out when unknown, so reading the object back gives an empty isAuto again rather than
    // false.
    if (isAuto) json["is_auto"] = *isAuto;
    return json;
}

}  // namespace zv
