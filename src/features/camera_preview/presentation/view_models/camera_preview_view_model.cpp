/*
 * Reduces the preview's state to the part the panel draws and keeps it current. The host hands
 * views a shared notifier that follows the container's preview notifier.
 */
#include "features/camera_preview/presentation/view_models/camera_preview_view_model.h"

#include "features/camera_preview/di/camera_preview_providers.h"
#include "features/camera_preview/presentation/providers/camera_preview_notifier.h"

namespace zv {

// The values are matched by position, so their order must follow the struct's fields; swapping the
// two flags would still compile.
CameraPreviewViewModel CameraPreviewViewModel::from(const CameraPreviewState& state) {
    return {state.target, state.isStreaming, state.isLoading, state.bralixRtspUrl,
            state.bralixPlayerGeneration};
}

CameraPreviewViewModelNotifier::CameraPreviewViewModelNotifier(CameraPreviewNotifier& preview)
    : StateNotifier<CameraPreviewViewModel>(CameraPreviewViewModel::from(preview.state())) {
    preview.listen(this, [this](const CameraPreviewState&, const CameraPreviewState& next) {
        setState(CameraPreviewViewModel::from(next));
    });
}

// The preview notifier is read from the container inside the factory, not when the host is built.
std::shared_ptr<CameraPreviewViewModelNotifier> CameraPreviewViewModelHost::watch() {
    return live_.watch([this] {
        return std::make_shared<CameraPreviewViewModelNotifier>(
            container_.read(cameraPreviewNotifierProvider));
    });
}

}  // namespace zv
