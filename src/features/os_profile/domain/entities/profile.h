#pragma once

#include <optional>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "features/property_controls/domain/entities/control_mode.h"

namespace zv {

// The stream format a profile carries.
struct CameraProfile {
    qint64 width = 0;
    qint64 height = 0;
    qint64 framerate = 0;
    // Upper case as captured ("YUY2", "MJPG"); files may hold any text.
    QString pixelFormat{};

    // "CameraProfile(1920x1080@30fps, MJPG)"
    QString toString() const;
    friend bool operator==(const CameraProfile&, const CameraProfile&) = default;
};

// The 14 values a profile stores for the UVC family; the two modes hold the property mode's
// integer, not a value.
struct UVCProfileSettings {
    qint64 brightness = 0;
    qint64 contrast = 0;
    qint64 saturation = 0;
    qint64 sharpness = 0;
    qint64 whiteBalanceMode = 0;
    qint64 whiteBalanceTemperature = 0;
    qint64 exposureMode = 0;
    qint64 exposureTime = 0;
    qint64 exposureGain = 0;
    qint64 gamma = 0;
    qint64 backlightCompensation = 0;
    qint64 pan = 0;
    qint64 tilt = 0;
    qint64 zoom = 0;

    friend bool operator==(const UVCProfileSettings&, const UVCProfileSettings&) = default;
};

// The 26 values a profile stores for the ISP family, the five eHDR values last.
struct ISPProfileSettings {
    qint64 brightness = 0;
    qint64 contrast = 0;
    qint64 saturation = 0;
    qint64 sharpness = 0;
    qint64 whiteBalanceMode = 0;
    qint64 whiteBalanceTemperature = 0;
    qint64 exposureMode = 0;
    qint64 exposureTime = 0;
    qint64 exposureMinTime = 0;
    qint64 exposureMaxTime = 0;
    qint64 exposureGain = 0;
    qint64 gamma = 0;
    qint64 backlightCompensation = 0;
    qint64 specialEffectMode = 0;
    qint64 denoise = 0;
    qint64 flipMode = 0;
    qint64 pan = 0;
    qint64 tilt = 0;
    qint64 zoom = 0;
    qint64 flickMode = 0;
    qint64 jpegQual = 0;
    qint64 eHDRMode = 0;
    qint64 eHDRExposureMinNumber = 0;
    qint64 eHDRExposureMaxNumber = 0;
    qint64 eHDRRatioMin = 0;
    qint64 eHDRRatioMax = 0;

    friend bool operator==(const ISPProfileSettings&, const ISPProfileSettings&) = default;
};

// Fill the records from values in their field order; missing values read 0, extra ones are ignored.
UVCProfileSettings uvcProfileSettingsFromValues(const std::vector<qint64>& values);
ISPProfileSettings ispProfileSettingsFromValues(const std::vector<qint64>& values);

// A profile that can be activated and exported.
struct CompleteProfile {
    QString profileName{};
    QString productName{};
    std::optional<QString> uid{};
    QString profileVersion{};
    QString generateDate{};
    ControlMode controlMode = ControlMode::isp;
    CameraProfile cameraProfile{};
    ISPProfileSettings ispSettings{};
    UVCProfileSettings uvcSettings{};

    CompleteProfile copyWith(const QString& newName) const;
    // "CompleteProfile(name, product)"
    QString toString() const;
    friend bool operator==(const CompleteProfile&, const CompleteProfile&) = default;
};

// A profile known by its name only: created by name, or read from a record that lacked required
// keys (listed in missingFields) or named an unknown control mode.
struct MinimalProfile {
    QString profileName{};
    QStringList missingFields{};
    // The record as it was read (compact JSON), so that writing the store back keeps what it held;
    // empty for a profile created by name. Not part of the value.
    QByteArray storedRecord{};

    MinimalProfile copyWith(const QString& newName) const;
    // "MinimalProfile(name, [A, B])"
    QString toString() const;
    friend bool operator==(const MinimalProfile& a, const MinimalProfile& b) {
        return a.profileName == b.profileName && a.missingFields == b.missingFields;
    }
};

// One camera profile, complete or minimal.
class Profile {
public:
    Profile(CompleteProfile p) : value_(std::move(p)) {}  // NOLINT(google-explicit-constructor)
    Profile(MinimalProfile p) : value_(std::move(p)) {}   // NOLINT(google-explicit-constructor)

    const QString& profileName() const;
    bool isComplete() const { return std::holds_alternative<CompleteProfile>(value_); }
    // Null for the other kind.
    const CompleteProfile* complete() const { return std::get_if<CompleteProfile>(&value_); }
    const MinimalProfile* minimal() const { return std::get_if<MinimalProfile>(&value_); }
    // The same kind of profile under another name.
    Profile renamed(const QString& newName) const;
    QString toString() const;

    friend bool operator==(const Profile&, const Profile&) = default;

private:
    std::variant<CompleteProfile, MinimalProfile> value_;
};

// One camera's profiles and the index of its default profile (which may lie outside the list).
struct ProfileCollection {
    QString deviceKey{};
    QList<Profile> profiles{};
    qint64 defaultProfileIndex = 0;

    // None for a negative index or one not below the count.
    std::optional<Profile> getProfileAt(qint64 index) const;
    std::optional<Profile> defaultProfile() const { return getProfileAt(defaultProfileIndex); }
    // "" without a default profile.
    QString defaultProfileName() const;
    QStringList profileNames() const;
    bool isProfileActivatable(qint64 index) const;
    bool isDefaultProfileActivatable() const { return isProfileActivatable(defaultProfileIndex); }
    ProfileCollection copyWith(std::optional<QList<Profile>> newProfiles,
                               std::optional<qint64> newDefaultIndex = std::nullopt) const;
    // "ProfileCollection(key, 3 profiles, default: 1)"
    QString toString() const;

    friend bool operator==(const ProfileCollection&, const ProfileCollection&) = default;
};

// Builds changed copies of a collection step by step; checks nothing (callers validate indexes).
class ProfileCollectionBuilder {
public:
    explicit ProfileCollectionBuilder(ProfileCollection collection) : collection_(std::move(collection)) {}

    ProfileCollectionBuilder addProfile(const Profile& profile) const;
    ProfileCollectionBuilder updateProfileAt(qint64 index, const Profile& profile) const;
    ProfileCollectionBuilder removeProfileAt(qint64 index) const;
    ProfileCollectionBuilder setDefaultIndex(qint64 index) const;
    const ProfileCollection& build() const { return collection_; }

private:
    ProfileCollection collection_;
};

inline ProfileCollectionBuilder toBuilder(const ProfileCollection& collection) {
    return ProfileCollectionBuilder(collection);
}

}  // namespace zv
