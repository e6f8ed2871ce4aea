#pragma once

#include "core/di/provider_container.h"
#include "features/camera_preview/domain/services/bralix_rtsp_texture_controller.h"

namespace zv {

// Over the video texture registry and the video output plug-in.
extern const Provider<BralixRtspTextureController> bralixRtspTextureControllerProvider;

}  // namespace zv
