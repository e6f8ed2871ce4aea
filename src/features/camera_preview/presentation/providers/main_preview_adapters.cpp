/*
 * Builds the adapters that expose parts of the preview as separate values, so that a listener to
 * one is not woken by changes in the others. Three read the preview notifier directly; the
 * lifecycle adapter combines two of those. Each factory gives the adapter a compute function,
 * which sets the first value, and then watches its sources.
 */
#include "features/camera_preview/presentation/providers/main_preview_adapters.h"

#include "features/camera_preview/di/camera_preview_providers.h"
#include "features/camera_preview/presentation/providers/camera_preview_notifier.h"
#include "features/main_camera/di/main_camera_lifecycle_providers.h"
#include "features/main_camera/presentation/providers/main_camera_stream_liveness_notifier.h"

namespace zv {

// Each adapter watches notifiers made before it, so they outlive it.

std::unique_ptr<CurrentPreviewTargetNotifier> createCurrentPreviewTarget(ProviderContainer& c) {
    auto* preview = &c.read(cameraPreviewNotifierProvider);
    auto value =
        std::make_unique<CurrentPreviewTargetNotifier>([preview] { return preview->state().target; });
    value->watch(preview);
    return value;
}

std::unique_ptr<PreviewStreamingStatusNotifier> createPreviewStreamingStatus(ProviderContainer& c) {
    auto* preview = &c.read(cameraPreviewNotifierProvider);
    auto* liveness = &c.read(mainCameraStreamLivenessProvider);
    auto value = std::make_unique<PreviewStreamingStatusNotifier>(
        [preview] { return preview->isCurrentTargetStreaming(); });
    value->watch(preview);
    // The liveness can change while the preview's state does not; without this watch the value
    // would stay stale until the next preview change.
    value->watch(liveness);
    return value;
}

std::unique_ptr<MainPreviewFpsNotifier> createMainPreviewFps(ProviderContainer& c) {
    auto* preview = &c.read(cameraPreviewNotifierProvider);
    auto value = std::make_unique<MainPreviewFpsNotifier>([preview] { return preview->state().latestFps; });
    value->watch(preview);
    return value;
}

std::shared_ptr<MainPreviewLifecycleNotifier> createMainPreviewLifecycle(ProviderContainer& c) {
    auto* target = &c.read(currentPreviewTargetProvider);
    auto* streaming = &c.read(previewStreamingStatusProvider);
    // Target and streaming come from separate adapters, so one preview change that affects both
    // can reach listeners as two updates.
    auto value = std::make_shared<MainPreviewLifecycleNotifier>([target, streaming] {
        return MainPreviewLifecycleState{target->state(), streaming->state()};
    });
    value->watch(target);
    value->watch(streaming);
    return value;
}

}  // namespace zv
