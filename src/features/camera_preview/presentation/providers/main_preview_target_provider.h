#pragma once

#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "features/camera_preview/domain/entities/camera_preview_target.h"

namespace zv {

class CameraInformationNotifier;

// The preview target of the current main camera state; its listeners hear only of a target that
// differs by value from the previous one.
class MainPreviewTargetNotifier : public StateNotifier<std::optional<CameraPreviewTarget>> {
public:
    // Follows the camera for as long as both exist.
    explicit MainPreviewTargetNotifier(CameraInformationNotifier& camera);
};

std::unique_ptr<MainPreviewTargetNotifier> createMainPreviewTarget(ProviderContainer& container);

inline const Provider<MainPreviewTargetNotifier> mainPreviewTargetProvider{createMainPreviewTarget,
                                                                           "mainPreviewTargetProvider"};

}  // namespace zv
