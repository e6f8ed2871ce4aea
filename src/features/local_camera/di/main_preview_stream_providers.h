/*
 * Wires the main preview's stream service to the session store, device gateway, texture registry,
 * stream orchestrator and stream policy of the same container.
 */
#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "features/local_camera/data/services/main_local_preview_stream_service_impl.h"
#include "features/local_camera/di/local_camera_main_session_store_provider.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/di/streaming_providers.h"
#include "features/video_texture/di/video_texture_providers.h"

namespace zv {

// Shared until the main preview's stream control borrows it by reference.
inline const Provider<MainLocalPreviewStreamService> mainLocalPreviewStreamServiceProvider{
    [](ProviderContainer& c) -> std::shared_ptr<MainLocalPreviewStreamService> {
        // The reads run when the service is created, not when the provider is defined. C++ does
        // not fix the order in which these arguments are evaluated, so no provider here may rely
        // on another having been read before it.
        return std::make_shared<MainLocalPreviewStreamServiceImpl>(
            c.read(localCameraMainSessionStoreProvider), c.read(quorbelDeviceDatasourceProvider),
            c.read(videoTextureRegistryProvider), c.read(localCameraStreamOrchestratorProvider),
            c.read(localCameraStreamPolicyProvider));
    },
    "mainLocalPreviewStreamServiceProvider"};

}  // namespace zv
