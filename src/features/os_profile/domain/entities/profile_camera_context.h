#pragma once

#include <optional>
#include <variant>

#include <QList>
#include <QString>

#include "features/bralix/domain/entities/bralix_stream_format.h"
#include "features/cross_feature_camera/domain/entities/camera_identity.h"
#include "features/local_camera/domain/entities/local_camera_format_entity.h"
#include "features/local_camera/domain/entities/local_camera_session.h"
#include "features/os_profile/domain/entities/profile.h"
#include "features/property_controls/domain/entities/property_operation_target.h"

namespace zv {

// One stream format written as a profile writes it.
struct ProfileFormatContext {
    QString pixelFormat{};
    qint64 width = 0;
    qint64 height = 0;
    qint64 framerate = 0;

    // The image format's name in upper case ("YUY2", "NONE").
    static ProfileFormatContext fromLocalFormat(const LocalCameraFormatEntity& format);
    static ProfileFormatContext fromBralixFormat(const BralixStreamFormat& format);
    CameraProfile toCameraProfile() const { return {width, height, framerate, pixelFormat}; }

    friend bool operator==(const ProfileFormatContext&, const ProfileFormatContext&) = default;
};

// What only a local camera's context holds.
struct LocalProfileCameraContext {
    QString devicePath{};
    QString cameraName{};
    // The sensor id of a USB or MIPI camera; none for other kinds.
    std::optional<QString> uid{};
    // The name holds "0821" or "0822".
    bool supportsEhdr = false;

    friend bool operator==(const LocalProfileCameraContext&, const LocalProfileCameraContext&) = default;
};

// What only a network camera's context holds.
struct BralixProfileCameraContext {
    QString ipAddress{};
    int port = 0;
    // The last stream status's running flag when one is known, else the camera record's flag.
    bool isStreaming = false;

    friend bool operator==(const BralixProfileCameraContext&, const BralixProfileCameraContext&) = default;
};

// The camera the profile operations act on: the selected main camera, local or network.
class ProfileCameraContext : public CameraIdentity {
public:
    using Kind = std::variant<LocalProfileCameraContext, BralixProfileCameraContext>;

    // Device path or IP address.
    QString id{};
    QString cameraDisplayName{};
    // The store's key of the camera's profiles: the local camera's name or the network camera's
    // device name.
    QString deviceKey{};
    std::optional<CameraProfile> currentFormat{};
    QList<ProfileFormatContext> supportedFormats{};
    ControlMode controlMode = ControlMode::isp;
    std::optional<PropertyOperationTarget> propertyTarget{};
    Kind kind{};

    CameraType cameraType() const override {
        return std::holds_alternative<LocalProfileCameraContext>(kind) ? CameraType::local
                                                                       : CameraType::bralix;
    }
    QString displayName() const override { return cameraDisplayName; }
    bool equalsIdentity(const CameraIdentity& other) const override {
        const auto* o = dynamic_cast<const ProfileCameraContext*>(&other);
        return o && *o == *this;
    }

    const LocalProfileCameraContext* local() const { return std::get_if<LocalProfileCameraContext>(&kind); }
    const BralixProfileCameraContext* bralix() const {
        return std::get_if<BralixProfileCameraContext>(&kind);
    }

    friend bool operator==(const ProfileCameraContext& a, const ProfileCameraContext& b) {
        return a.id == b.id && a.cameraDisplayName == b.cameraDisplayName && a.deviceKey == b.deviceKey &&
               a.currentFormat == b.currentFormat && a.supportedFormats == b.supportedFormats &&
               a.controlMode == b.controlMode && a.propertyTarget == b.propertyTarget && a.kind == b.kind;
    }
};

// An open local camera handle owned by someone else and lent to a profile operation.
struct ProfileLocalSessionContext {
    QString id{};
    QString devicePath{};
    QString sessionId{};
    ZnCameraHandle handle{};

    static ProfileLocalSessionContext fromLocalCameraSession(const LocalCameraSession& session) {
        return {session.descriptor.devicePath, session.descriptor.devicePath, session.id, session.handle};
    }
    friend bool operator==(const ProfileLocalSessionContext&, const ProfileLocalSessionContext&) = default;
};

// What a format application did: whether the preview was restarted and whether the property
// values must be read again.
struct ProfileFormatApplicationResult {
    bool previewRestarted = false;
    bool refreshProperties = true;

    friend bool operator==(const ProfileFormatApplicationResult&,
                           const ProfileFormatApplicationResult&) = default;
};

}  // namespace zv
