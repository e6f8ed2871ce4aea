#include "features/camera_preview/presentation/providers/main_preview_target_provider.h"

#include "features/camera_preview/domain/mappers/camera_preview_target_mapper.h"
#include "features/main_camera/presentation/providers/camera_information_notifier.h"

namespace zv {

MainPreviewTargetNotifier::MainPreviewTargetNotifier(std::shared_ptr<CameraInformationNotifier> camera)
    : StateNotifier(CameraPreviewTargetMapper::fromMainCameraState(camera->state())),
      camera_(std::move(camera)) {
    camera_->listen(this, [this](const MainCameraState&, const MainCameraState& next) {
        setState(CameraPreviewTargetMapper::fromMainCameraState(next));
    });
}

std::shared_ptr<MainPreviewTargetNotifier> createMainPreviewTarget(ProviderContainer& container) {
    return std::make_shared<MainPreviewTargetNotifier>(
        container.readShared(cameraInformationNotifierProvider));
}

}  // namespace zv
