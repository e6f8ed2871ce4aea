#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "features/main_camera/domain/services/main_camera_selection_handoff.h"

namespace zv {

// Without a main preview there is nothing to stop before the main camera changes.
class NoPreviewMainCameraSelectionHandoff final : public MainCameraSelectionHandoff {
public:
    QCoro::Task<void> stopActivePreviewBeforeSelectionChange(std::optional<CameraType>,
                                                             std::optional<QString>, std::optional<QString>,
                                                             MainCameraLifecycleOwnership,
                                                             LocalCameraStreamStopReason) override {
        co_return;
    }
};

// The main preview sits above this feature: the application puts the preview's own handoff here
// (composeMainCamera), which stops the preview of the camera being replaced. Shared until the
// composition test reads it by reference.
inline const Provider<MainCameraSelectionHandoff> mainCameraSelectionHandoffProvider{
    [](ProviderContainer&) -> std::shared_ptr<MainCameraSelectionHandoff> {
        return std::make_shared<NoPreviewMainCameraSelectionHandoff>();
    },
    "mainCameraSelectionHandoffProvider"};

}  // namespace zv
