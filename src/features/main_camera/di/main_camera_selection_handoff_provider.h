#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "features/main_camera/domain/services/main_camera_selection_handoff.h"

namespace zv {

// The main preview's own handoff: it stops the preview of the camera being replaced.
std::shared_ptr<MainCameraSelectionHandoff> createMainCameraSelectionHandoff(ProviderContainer& container);

inline const Provider<MainCameraSelectionHandoff> mainCameraSelectionHandoffProvider{
    createMainCameraSelectionHandoff, "mainCameraSelectionHandoffProvider"};

}  // namespace zv
