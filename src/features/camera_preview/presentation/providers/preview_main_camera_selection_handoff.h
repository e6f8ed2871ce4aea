#pragma once

#include <memory>

#include "features/main_camera/domain/services/main_camera_selection_handoff.h"

namespace zv {

class ProviderContainer;

// The main preview's side of a camera change: stops the running preview of the camera that is being
// replaced, inside the selection's run. The preview notifier is read only when called (it is built
// over the selection itself), and a preview that was never built has nothing to stop.
class PreviewMainCameraSelectionHandoff final : public MainCameraSelectionHandoff {
public:
    explicit PreviewMainCameraSelectionHandoff(ProviderContainer& container) : container_(container) {}

    QCoro::Task<void> stopActivePreviewBeforeSelectionChange(std::optional<CameraType> cameraType,
                                                             std::optional<QString> bralixIp,
                                                             std::optional<QString> localDevicePath,
                                                             MainCameraLifecycleOwnership ownership,
                                                             LocalCameraStreamStopReason reason) override;

private:
    ProviderContainer& container_;
};

// What the application puts into mainCameraSelectionHandoffProvider.
// shared: the camera information notifier takes a share of it
std::shared_ptr<MainCameraSelectionHandoff> createMainCameraSelectionHandoff(ProviderContainer& container);

}  // namespace zv
