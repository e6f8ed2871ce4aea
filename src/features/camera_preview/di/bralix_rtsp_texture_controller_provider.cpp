#include "features/camera_preview/di/bralix_rtsp_texture_controller_provider.h"

#include "features/camera_preview/data/services/framepost_rtsp_texture_controller.h"
#include "features/video_texture/di/video_texture_providers.h"

namespace zv {

const Provider<BralixRtspTextureController> bralixRtspTextureControllerProvider{
    [](ProviderContainer& c) -> std::shared_ptr<BralixRtspTextureController> {
        return std::make_shared<FramepostRtspTextureController>(c.readShared(videoTextureRegistryProvider),
                                                                c.readShared(videoFrameOutputProvider));
    },
    "bralixRtspTextureControllerProvider"};

}  // namespace zv
