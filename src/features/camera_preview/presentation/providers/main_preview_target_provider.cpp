/*
 * Turns the main camera state into a preview target with one mapper, used both for the first value
 * and for each later change.
 */
#include "features/camera_preview/presentation/providers/main_preview_target_provider.h"

#include "features/camera_preview/domain/mappers/camera_preview_target_mapper.h"
#include "features/main_camera/presentation/providers/camera_information_notifier.h"

namespace zv {

MainPreviewTargetNotifier::MainPreviewTargetNotifier(CameraInformationNotifier& camera)
    : StateNotifier(CameraPreviewTargetMapper::fromMainCameraState(camera.state())) {
    // The previous state is ignored because the target is worked out from the new one alone.
    camera.listen(this, [this](const MainCameraState&, const MainCameraState& next) {
        setState(CameraPreviewTargetMapper::fromMainCameraState(next));
    });
}

std::unique_ptr<MainPreviewTargetNotifier> createMainPreviewTarget(ProviderContainer& container) {
    return std::make_unique<MainPreviewTargetNotifier>(container.read(cameraInformationNotifierProvider));
}

}  // namespace zv
