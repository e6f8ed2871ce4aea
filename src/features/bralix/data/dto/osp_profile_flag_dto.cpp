/*
 * Moves the profile flag between JSON, its text and the SDK enum. The constructor takes any text,
 * so toFlag holds the check, and fromJson calls it before handing the object out.
 */
#include "features/bralix/data/dto/osp_profile_flag_dto.h"

#include <nlohmann/json.hpp>

#include "core/errors/app_errors.h"
#include "zantrisdk/zn_types.h"

namespace zv {

namespace {
[[noreturn]] void unsupported(const QString& text) {
    throw FormatException(QStringLiteral("Unsupported OSP profile flag: ") + text);
}
}  // namespace

OspProfileFlagDto OspProfileFlagDto::fromJson(const nlohmann::ordered_json& json) {
    // A value that is no object takes the same path as a missing key.
    const auto it = json.is_object() ? json.find("flag") : json.end();
    if (it == json.end() || !it->is_string()) {
        throw FormatException(QStringLiteral("Invalid OSP profile flag payload"));
    }
    OspProfileFlagDto dto(QString::fromStdString(it->get<std::string>()));
    // The enum value is dropped; the call is there for its exception.
    dto.toFlag();  // refuses any other text
    return dto;
}

nlohmann::ordered_json OspProfileFlagDto::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["flag"] = flag_.toStdString();
    return json;
}

OspProfileFlagDto OspProfileFlagDto::fromFlag(ZnOspProfileFlag flag) {
    switch (flag) {
        case ZnOspProfileFlag::disabled:
            return OspProfileFlagDto(QString::fromLatin1(kDisabled));
        case ZnOspProfileFlag::enabled:
            return OspProfileFlagDto(QString::fromLatin1(kEnabled));
        // Leaves the switch for the return below, which a value matching none of the cases reaches
        // too.
        case ZnOspProfileFlag::enabledAndSave:
            break;
    }
    return OspProfileFlagDto(QString::fromLatin1(kEnabledAndSave));
}

// The comparison is exact and case-sensitive: "Enabled" is refused.
ZnOspProfileFlag OspProfileFlagDto::toFlag() const {
    if (flag_ == QLatin1String(kDisabled)) return ZnOspProfileFlag::disabled;
    if (flag_ == QLatin1String(kEnabled)) return ZnOspProfileFlag::enabled;
    if (flag_ == QLatin1String(kEnabledAndSave)) return ZnOspProfileFlag::enabledAndSave;
    unsupported(flag_);
}

}  // namespace zv
