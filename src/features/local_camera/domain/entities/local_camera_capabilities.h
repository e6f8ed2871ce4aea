#pragma once

#include <QString>

#include "features/cross_feature_camera/domain/entities/camera_property_capabilities.h"

namespace zv {

// What a prepared camera can do, read from markers in its name (case-sensitive).
struct LocalCameraCapabilities {
    bool supportsEhdr = false;   // "0821" or "0822"
    bool supportsImu = false;    // "KROB", "HZB" or "PDB"
    bool isGmsl2 = false;        // "GM2"
    bool isUnknownBoot = false;  // "UnknownBoot"

    static LocalCameraCapabilities fromName(const QString& name);

    // The property-control view of these flags, with the UVC family as given.
    CameraPropertyCapabilities toPropertyCapabilities(bool supportsUvc) const {
        return CameraPropertyCapabilities{supportsUvc, supportsEhdr};
    }

    friend bool operator==(const LocalCameraCapabilities&, const LocalCameraCapabilities&) = default;
};

}  // namespace zv
