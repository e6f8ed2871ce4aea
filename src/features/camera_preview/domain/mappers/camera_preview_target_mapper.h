#pragma once

#include <optional>

#include "features/camera_preview/domain/entities/camera_preview_target.h"
#include "features/main_camera/domain/entities/main_camera_state.h"

namespace zv {

// Derives what the preview shows from the main camera state. Stateless.
class CameraPreviewTargetMapper {
public:
    // None unless a camera is selected and complete enough to stream: a local camera needs a
    // selected format that exists, a Bralix camera its record.
    static std::optional<CameraPreviewTarget> fromMainCameraState(const MainCameraState& state);

private:
    static std::optional<CameraPreviewTarget> _localTargetFromMainState(const MainCameraState& state);
    static std::optional<CameraPreviewTarget> _bralixTargetFromMainState(const MainCameraState& state);
};

}  // namespace zv
