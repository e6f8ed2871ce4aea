#pragma once

#include <vector>

#include "features/cross_feature_camera/domain/entities/camera_property_capabilities.h"
#include "features/property_controls/domain/entities/control_mode.h"
#include "features/property_controls/domain/entities/property_identifier.h"

namespace zv {

// The properties a camera reads, refreshes and resets as a whole.
class PropertyControlPropertySetResolver {
public:
    // The UVC set (11) in UVC mode on a camera with UVC support; else the ISP set, 26 with eHDR
    // support and 21 without.
    static const std::vector<PropertyIdentifier>& propertiesFor(
        const CameraPropertyCapabilities& capabilities, ControlMode mode);

    static const std::vector<PropertyIdentifier>& uvcProperties();
    static const std::vector<PropertyIdentifier>& ispPropertiesWithEhdr();
    static const std::vector<PropertyIdentifier>& ispPropertiesWithoutEhdr();
};

}  // namespace zv
