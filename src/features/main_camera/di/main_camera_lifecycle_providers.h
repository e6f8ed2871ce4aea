#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "features/main_camera/domain/services/main_camera_lifecycle_guard.h"
#include "features/main_camera/presentation/providers/main_camera_stream_liveness_notifier.h"

namespace zv {

// One guard for the whole container; every main-camera operation queues in it. Shared: the
// composition hands the same guard to the Bralix client as its stream session guard.
inline const Provider<MainCameraLifecycleGuard> mainCameraLifecycleGuardProvider{
    [](ProviderContainer&) { return std::make_shared<MainCameraLifecycleGuard>(); },
    "mainCameraLifecycleGuardProvider"};

// Shared until the main preview and the profile features borrow it by reference.
inline const Provider<MainCameraStreamLivenessNotifier> mainCameraStreamLivenessProvider{
    [](ProviderContainer&) { return std::make_shared<MainCameraStreamLivenessNotifier>(); },
    "mainCameraStreamLivenessProvider"};

}  // namespace zv
