#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "features/main_camera/domain/services/main_camera_lifecycle_guard.h"
#include "features/main_camera/presentation/providers/main_camera_stream_liveness_notifier.h"

namespace zv {

// One guard for the whole container; every main-camera operation queues in it.
inline const Provider<MainCameraLifecycleGuard> mainCameraLifecycleGuardProvider{
    [](ProviderContainer&) { return std::make_shared<MainCameraLifecycleGuard>(); },
    "mainCameraLifecycleGuardProvider"};

inline const Provider<MainCameraStreamLivenessNotifier> mainCameraStreamLivenessProvider{
    [](ProviderContainer&) { return std::make_shared<MainCameraStreamLivenessNotifier>(); },
    "mainCameraStreamLivenessProvider"};

}  // namespace zv
