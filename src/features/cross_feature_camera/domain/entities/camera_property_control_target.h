#pragma once

#include <optional>

#include <QString>

#include "features/cross_feature_camera/domain/entities/camera_property_capabilities.h"
#include "features/cross_feature_camera/domain/entities/camera_type.h"
#include "zantrisdk/zn_types.h"

namespace zv {

// The local part of a control target.
struct LocalCameraPropertyTarget {
    QString devicePath{};
    // The camera's name as the SDK reports it.
    QString name{};
    ZnCameraInterfaceType interfaceType = ZnCameraInterfaceType::unknown;
    // The id of the open main camera session.
    QString sessionId{};

    friend bool operator==(const LocalCameraPropertyTarget&, const LocalCameraPropertyTarget&) = default;
};

// The network part of a control target.
struct BralixPropertyTarget {
    // The camera's IPv4 address.
    QString host{};
    // Its HTTP port.
    int port = 0;

    friend bool operator==(const BralixPropertyTarget&, const BralixPropertyTarget&) = default;
};

// The camera that the property controls, the profile panel and the on-sensor profile panel act on.
struct CameraPropertyControlTarget {
    // Device path (local) or IP address (Bralix).
    QString cameraId{};
    QString displayName{};
    CameraType cameraType = CameraType::local;
    // Only for a local camera that is not MIPI CSI-2 while the control mode is UVC.
    bool isUvcMode = false;
    bool isConnected = false;
    bool supportsControls = false;
    CameraPropertyCapabilities capabilities{};
    // Set only for local cameras.
    std::optional<LocalCameraPropertyTarget> localTarget{};
    // Set only for Bralix cameras.
    std::optional<BralixPropertyTarget> bralixTarget{};

    friend bool operator==(const CameraPropertyControlTarget&, const CameraPropertyControlTarget&) = default;
};

}  // namespace zv
