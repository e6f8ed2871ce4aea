#include "app/workspace/preview_overlay_composition.h"

#include <memory>
#include <variant>

#include "core/di/provider_container.h"
#include "features/camera_preview/presentation/providers/main_preview_adapters.h"
#include "features/main_camera/presentation/providers/camera_information_notifier.h"
#include "features/preview_overlay/presentation/providers/imu_providers.h"
#include "features/preview_overlay/presentation/providers/preview_overlay_stream_status.h"

namespace zv {

namespace {

PreviewOverlayStreamStatus previewOverlayStatusOf(const MainPreviewLifecycleState& state) {
    const auto* local = state.target ? std::get_if<LocalCameraPreviewTarget>(&*state.target) : nullptr;
    if (!local) return {state.isStreaming, false};
    return {state.isStreaming, true, local->devicePath, local->displayName};
}

// A failed or running selection counts as no camera, whatever the fields still hold.
std::shared_ptr<const PreparedLocalCamera> imuMainLocalCameraOf(const MainCameraState& state) {
    return state.status == MainCameraSelectionStatus::selected ? state.localCamera : nullptr;
}

}  // namespace

void composePreviewOverlays(ProviderContainer& container) {
    // shared: the overlay buttons still hold it as a share.
    container.overrideFactory<PreviewOverlayStreamStatusNotifier>(
        previewOverlayStreamStatusProvider, [](ProviderContainer& c) {
            auto& lifecycle = c.read(mainPreviewLifecycleProvider);
            auto status = std::make_shared<PreviewOverlayStreamStatusNotifier>(
                previewOverlayStatusOf(lifecycle.state()));
            QObject::connect(
                &lifecycle, &NotifierBase::changed, status.get(),
                [s = status.get(), l = &lifecycle] { s->setStatus(previewOverlayStatusOf(l->state())); });
            return status;
        });
    // The IMU toggle reads the main camera when it is an opened local one. shared: the toggle still
    // holds it as a share.
    container.overrideFactory<ImuMainLocalCameraNotifier>(
        imuMainLocalCameraProvider, [](ProviderContainer& c) {
            auto& information = c.read(cameraInformationNotifierProvider);
            auto camera = std::make_shared<ImuMainLocalCameraNotifier>();
            camera->setCamera(imuMainLocalCameraOf(information.state()));
            QObject::connect(
                &information, &NotifierBase::changed, camera.get(),
                [m = camera.get(), i = &information] { m->setCamera(imuMainLocalCameraOf(i->state())); });
            return camera;
        });
}

}  // namespace zv
