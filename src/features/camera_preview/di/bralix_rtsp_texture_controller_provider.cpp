#include "features/camera_preview/di/bralix_rtsp_texture_controller_provider.h"

#include "features/camera_preview/data/services/framepost_rtsp_texture_controller.h"
#include "features/video_texture/di/video_texture_providers.h"

namespace zv {

const Provider<BralixRtspTextureController> bralixRtspTextureControllerProvider{
    [](ProviderContainer& c) -> std::unique_ptr<BralixRtspTextureController> {
        // The video output plug-in is set up before its first stream.
        c.read(videoFrameOutputProvider);
        return std::make_unique<FramepostRtspTextureController>(c.read(videoTextureRegistryProvider));
    },
    "bralixRtspTextureControllerProvider"};

}  // namespace zv
