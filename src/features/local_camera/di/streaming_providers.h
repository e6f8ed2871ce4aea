#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "features/local_camera/data/services/streaming/local_camera_stream_orchestrator_impl.h"
#include "features/local_camera/domain/services/local_camera_stream_policy.h"

namespace zv {

// One orchestrator for the life of the container. Its destruction at container disposal ends
// every worker at once (nothing can be awaited there). Shared until the capture tools, the main
// preview, the profiles and the firmware updates borrow it by reference.
inline const Provider<LocalCameraStreamOrchestrator> localCameraStreamOrchestratorProvider{
    [](ProviderContainer&) -> std::shared_ptr<LocalCameraStreamOrchestrator> {
        return std::make_shared<LocalCameraStreamOrchestratorImpl>();
    },
    "localCameraStreamOrchestratorProvider"};

// The same orchestrator, as the capture sinks see it: a share of its instance.
inline const Provider<LocalCameraStreamFrameAccessController> localCameraStreamFrameAccessControllerProvider{
    [](ProviderContainer& c) -> std::shared_ptr<LocalCameraStreamFrameAccessController> {
        return c.readShared(localCameraStreamOrchestratorProvider);
    },
    "localCameraStreamFrameAccessControllerProvider"};

// The one stream policy; it holds no state, so every stream start reads it.
inline const Provider<const LocalCameraStreamPolicy> localCameraStreamPolicyProvider{
    [](ProviderContainer&) { return std::make_unique<const LocalCameraStreamPolicy>(); },
    "localCameraStreamPolicyProvider"};

}  // namespace zv
