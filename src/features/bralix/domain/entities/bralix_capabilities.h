#pragma once

#include "features/cross_feature_camera/domain/entities/camera_property_capabilities.h"

namespace zv {

// What every Bralix camera offers; the same for all of them.
struct BralixCapabilities {
    bool supportsRtspStreaming = true;
    bool supportsUvcControls = false;
    bool supportsAiModels = true;
    bool supportsIspControls = true;

    // Network cameras have neither the UVC family nor the eHDR properties, whatever the flags say.
    CameraPropertyCapabilities toPropertyCapabilities() const {
        return {.supportsUvc = false, .supportsEhdr = false};
    }

    friend bool operator==(const BralixCapabilities&, const BralixCapabilities&) = default;
};

}  // namespace zv
