#include "app/workspace/capture_tools_composition.h"

#include "core/di/provider_container.h"
#include "features/camera_preview/data/services/main_preview_local_stream_sink_factory.h"
#include "features/camera_preview/di/providers/camera_preview_providers.h"
#include "features/capture_tools/data/services/main_preview_snapshot_frame_sink.h"
#include "features/capture_tools/di/capture_tools_providers.h"
#include "features/video_texture/di/video_texture_providers.h"

namespace zv {

void composeCaptureTools(ProviderContainer& container) {
    container.overrideFactory<MainPreviewLocalStreamSinkFactory>(
        mainPreviewLocalStreamSinkFactoryProvider, [](ProviderContainer& c) {
            return std::make_shared<MainPreviewLocalStreamSinkFactory>(
                c.readShared(mainPreviewSnapshotFrameSinkProvider), nullptr, c.readShared(videoFrameOutputProvider),
                nullptr);
        });
}

}  // namespace zv
