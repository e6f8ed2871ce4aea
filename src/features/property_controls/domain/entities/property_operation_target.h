#pragma once

#include <optional>

#include <QString>

#include "features/cross_feature_camera/domain/entities/camera_property_control_target.h"
#include "features/cross_feature_camera/domain/entities/camera_type.h"
#include "features/property_controls/domain/entities/control_mode.h"

namespace zv {

// The resolved camera of one property operation.
struct PropertyOperationTarget {
    // The device path of a local camera, the host of a network camera.
    QString cameraId{};
    QString displayName{};
    CameraType cameraType = CameraType::local;
    // Local cameras only.
    std::optional<QString> devicePath{};
    // The camera's name as the SDK reports it (local cameras only).
    std::optional<QString> deviceName{};
    // The local camera session that was open when the target was made.
    std::optional<QString> sessionId{};
    // Always isp for a network camera.
    ControlMode controlMode = ControlMode::isp;
    // Network cameras only.
    std::optional<BralixPropertyTarget> bralixTarget{};

    // Throws StateError "Property target <cameraId> is incomplete." for a local camera without its
    // local part or a network camera without its endpoint.
    static PropertyOperationTarget fromPropertyTarget(const CameraPropertyControlTarget& target);

    friend bool operator==(const PropertyOperationTarget&, const PropertyOperationTarget&) = default;
};

}  // namespace zv
