#include "features/camera_preview/presentation/providers/main_preview_adapters.h"

#include "features/camera_preview/di/camera_preview_providers.h"
#include "features/camera_preview/presentation/providers/camera_preview_notifier.h"
#include "features/main_camera/di/main_camera_lifecycle_providers.h"
#include "features/main_camera/presentation/providers/main_camera_stream_liveness_notifier.h"

namespace zv {

// Each adapter keeps what it watches alive through its compute function.

std::shared_ptr<CurrentPreviewTargetNotifier> createCurrentPreviewTarget(ProviderContainer& c) {
    auto preview = c.readShared(cameraPreviewNotifierProvider);
    auto value =
        std::make_shared<CurrentPreviewTargetNotifier>([preview] { return preview->state().target; });
    value->watch(preview.get());
    return value;
}

std::shared_ptr<PreviewStreamingStatusNotifier> createPreviewStreamingStatus(ProviderContainer& c) {
    auto preview = c.readShared(cameraPreviewNotifierProvider);
    auto liveness = c.readShared(mainCameraStreamLivenessProvider);
    auto value = std::make_shared<PreviewStreamingStatusNotifier>(
        [preview, liveness] { return preview->isCurrentTargetStreaming(); });
    value->watch(preview.get());
    value->watch(liveness.get());
    return value;
}

std::shared_ptr<MainPreviewFpsNotifier> createMainPreviewFps(ProviderContainer& c) {
    auto preview = c.readShared(cameraPreviewNotifierProvider);
    auto value = std::make_shared<MainPreviewFpsNotifier>([preview] { return preview->state().latestFps; });
    value->watch(preview.get());
    return value;
}

std::shared_ptr<MainPreviewLifecycleNotifier> createMainPreviewLifecycle(ProviderContainer& c) {
    auto target = c.readShared(currentPreviewTargetProvider);
    auto streaming = c.readShared(previewStreamingStatusProvider);
    auto value = std::make_shared<MainPreviewLifecycleNotifier>([target, streaming] {
        return MainPreviewLifecycleState{target->state(), streaming->state()};
    });
    value->watch(target.get());
    value->watch(streaming.get());
    return value;
}

}  // namespace zv
