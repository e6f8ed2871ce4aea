#pragma once

#include <optional>

#include "features/cross_feature_camera/domain/entities/camera_property_control_target.h"
#include "features/main_camera/domain/entities/main_camera_state.h"
#include "features/property_controls/domain/entities/control_mode.h"

namespace zv {

// Builds the camera the property controls act on from the main camera state.
struct PropertyControlTargetMapper {
    // None unless the state is selected and holds the record its camera kind needs (a local camera
    // with its main session, or a Bralix record).
    static std::optional<CameraPropertyControlTarget> fromMainCameraState(ControlMode mode,
                                                                          const MainCameraState& state);
};

}  // namespace zv
