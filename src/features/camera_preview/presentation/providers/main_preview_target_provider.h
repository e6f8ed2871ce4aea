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
    explicit MainPreviewTargetNotifier(std::shared_ptr<CameraInformationNotifier> camera);

private:
    std::shared_ptr<CameraInformationNotifier> camera_;
};

std::shared_ptr<MainPreviewTargetNotifier> createMainPreviewTarget(ProviderContainer& container);

inline const Provider<MainPreviewTargetNotifier> mainPreviewTargetProvider{createMainPreviewTarget,
                                                                           "mainPreviewTargetProvider"};

}  // namespace zv
