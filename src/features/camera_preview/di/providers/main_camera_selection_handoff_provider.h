#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "features/camera_preview/domain/services/main_camera_selection_handoff.h"

namespace zv {

// Interim: the main preview does not run yet, so there is never a preview to stop before the main
// camera changes. The preview's own handoff replaces this once the preview exists.
class IdleMainCameraSelectionHandoff final : public MainCameraSelectionHandoff {
public:
    QCoro::Task<void> stopActivePreviewBeforeSelectionChange(std::optional<CameraType>,
                                                             std::optional<QString>, std::optional<QString>,
                                                             MainCameraLifecycleOwnership,
                                                             LocalCameraStreamStopReason) override {
        co_return;
    }
};

inline const Provider<MainCameraSelectionHandoff> mainCameraSelectionHandoffProvider{
    [](ProviderContainer&) -> std::shared_ptr<MainCameraSelectionHandoff> {
        return std::make_shared<IdleMainCameraSelectionHandoff>();
    },
    "mainCameraSelectionHandoffProvider"};

}  // namespace zv
