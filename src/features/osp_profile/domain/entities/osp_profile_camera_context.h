#pragma once

#include <optional>
#include <variant>

#include <QList>
#include <QString>

#include "features/bralix/domain/entities/bralix_stream_format.h"
#include "features/cross_feature_camera/domain/entities/camera_identity.h"
#include "features/os_profile/domain/entities/profile.h"
#include "features/os_profile/domain/entities/profile_camera_context.h"
#include "features/property_controls/domain/entities/property_operation_target.h"

namespace zv {

// What only a local camera's on-sensor profile context holds.
struct LocalOspProfileCameraContext {
    QString devicePath{};
    // The main session that was open when the context was made; a write checks it still is.
    QString sessionId{};
    ControlMode controlMode = ControlMode::uvc;
    // The UID when the camera reports a non-empty one.
    std::optional<QString> nonEmptyUid{};
    QString cameraName{};
    // As reported, possibly empty; none for a camera that is neither USB nor MIPI.
    std::optional<QString> uid{};
    bool supportsEhdr = false;

    friend bool operator==(const LocalOspProfileCameraContext&,
                           const LocalOspProfileCameraContext&) = default;
};

struct BralixOspProfileCameraContext {
    QString ipAddress{};
    int port = 0;
    std::optional<BralixStreamFormat> streamFormat{};

    friend bool operator==(const BralixOspProfileCameraContext&,
                           const BralixOspProfileCameraContext&) = default;
};

// The selected main camera as the on-sensor profile operations see it: an immutable snapshot. Two
// contexts denote the same camera when their ids are equal.
class OspProfileCameraContext : public CameraIdentity {
public:
    using Kind = std::variant<LocalOspProfileCameraContext, BralixOspProfileCameraContext>;

    // Device path or IP address.
    QString id{};
    QString cameraDisplayName{};
    // The host store's key and the camera text of every on-sensor profile event.
    QString deviceKey{};
    bool supportsOsp = false;
    bool isStreaming = false;
    std::optional<CameraProfile> currentFormat{};
    QList<ProfileFormatContext> supportedFormats{};
    std::optional<PropertyOperationTarget> propertyTarget{};
    Kind kind{};

    CameraType cameraType() const override {
        return std::holds_alternative<LocalOspProfileCameraContext>(kind) ? CameraType::local
                                                                          : CameraType::bralix;
    }
    QString displayName() const override { return cameraDisplayName; }
    bool equalsIdentity(const CameraIdentity& other) const override {
        const auto* o = dynamic_cast<const OspProfileCameraContext*>(&other);
        return o && *o == *this;
    }
    bool denotesSameCamera(const OspProfileCameraContext& other) const { return id == other.id; }

    const LocalOspProfileCameraContext* local() const {
        return std::get_if<LocalOspProfileCameraContext>(&kind);
    }
    const BralixOspProfileCameraContext* bralix() const {
        return std::get_if<BralixOspProfileCameraContext>(&kind);
    }

    friend bool operator==(const OspProfileCameraContext& a, const OspProfileCameraContext& b) {
        return a.id == b.id && a.cameraDisplayName == b.cameraDisplayName && a.deviceKey == b.deviceKey &&
               a.supportsOsp == b.supportsOsp && a.isStreaming == b.isStreaming &&
               a.currentFormat == b.currentFormat && a.supportedFormats == b.supportedFormats &&
               a.propertyTarget == b.propertyTarget && a.kind == b.kind;
    }
};

// The profile activation's view of the same camera.
class OspProfileCameraContextMapper {
public:
    static ProfileCameraContext toProfileCameraContext(const OspProfileCameraContext& context);
};

class OspProfileNamingMapper {
public:
    static inline const QString kFallbackName = QStringLiteral("OSPProfile");
    // Empty without a context; a local camera's UID suffix when it has one; else "OSPProfile".
    static QString defaultProfileNameFor(const std::optional<OspProfileCameraContext>& context);
};

}  // namespace zv
