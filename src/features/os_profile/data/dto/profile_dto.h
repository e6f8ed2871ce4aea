#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

// jsonNestingExceeds, for the readers of profile texts.
#include "core/utils/bounded_json.h"
#include "features/os_profile/domain/entities/profile.h"

namespace zv {

// Readers throw FormatException for a value of the wrong JSON type; callers put their own context
// in front of its text.

struct CameraProfileDto {
    qint64 width = 0;
    qint64 height = 0;
    qint64 framerate = 0;
    QString pixelFormat{};

    static CameraProfileDto fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    static CameraProfileDto fromEntity(const CameraProfile& entity);
    CameraProfile toEntity() const;
    friend bool operator==(const CameraProfileDto&, const CameraProfileDto&) = default;
};

struct UVCProfileSettingsDto {
    UVCProfileSettings values{};

    static UVCProfileSettingsDto fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    static UVCProfileSettingsDto fromEntity(const UVCProfileSettings& entity) { return {entity}; }
    UVCProfileSettings toEntity() const { return values; }
    friend bool operator==(const UVCProfileSettingsDto&, const UVCProfileSettingsDto&) = default;
};

struct ISPProfileSettingsDto {
    ISPProfileSettings values{};

    static ISPProfileSettingsDto fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    static ISPProfileSettingsDto fromEntity(const ISPProfileSettings& entity) { return {entity}; }
    ISPProfileSettings toEntity() const { return values; }
    friend bool operator==(const ISPProfileSettingsDto&, const ISPProfileSettingsDto&) = default;
};

// One profile record as it travels: the nine top-level values, each possibly absent.
struct ProfileDto {
    std::optional<CameraProfileDto> cameraProfile{};
    std::optional<QString> controlMode{};
    std::optional<QString> generateDate{};
    std::optional<QString> productName{};
    QString profileName{};
    std::optional<QString> profileVersion{};
    std::optional<QString> uid{};
    std::optional<ISPProfileSettingsDto> ispSettings{};
    std::optional<UVCProfileSettingsDto> uvcSettings{};
    // The required keys the record lacked when read.
    QStringList missingFields{};
    // The record as read, compact; written back unchanged (but for its name) while the profile is
    // not complete.
    QByteArray storedRecord{};

    // json must be an object.
    static ProfileDto fromJson(const nlohmann::ordered_json& json);
    // The full form when productName is present; else the stored record under the current name, or
    // the single key ProfileName.
    nlohmann::ordered_json toJson() const;
    static ProfileDto fromEntity(const Profile& entity);
    Profile toEntity() const;
};

// One camera's entry of the store.
struct ProfileCollectionDto {
    qint64 defaultProfile = 0;
    std::vector<ProfileDto> profiles{};

    // DefaultProfile must be an integer and profiles a list of objects; a failure names the index
    // of the profile that broke the read.
    static ProfileCollectionDto fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    static ProfileCollectionDto fromEntity(const ProfileCollection& entity);
    ProfileCollection toEntity(const QString& deviceKey) const;
};

class ProfileRequiredFieldsValidator {
public:
    // The required keys absent or null in a profile map ("CameraProfile.Width" for a nested one),
    // in the order found. UID is never required.
    static QStringList findMissingRequiredFields(const nlohmann::ordered_json& json);
};

// The tolerant integer reading of the record's nested values: integers unchanged, fractions
// truncated toward zero, texts parsed (sign, "0x" hexadecimal), anything else 0.
qint64 readTolerantInteger(const nlohmann::ordered_json& value);

}  // namespace zv
