#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "features/local_camera/data/services/main_local_preview_stream_service_impl.h"
#include "features/local_camera/di/local_camera_main_session_store_provider.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/di/streaming_providers.h"
#include "features/video_texture/di/video_texture_providers.h"

namespace zv {

inline const Provider<MainLocalPreviewStreamService> mainLocalPreviewStreamServiceProvider{
    [](ProviderContainer& c) -> std::shared_ptr<MainLocalPreviewStreamService> {
        return std::make_shared<MainLocalPreviewStreamServiceImpl>(
            c.readShared(localCameraMainSessionStoreProvider), c.readShared(quorbelDeviceDatasourceProvider),
            c.readShared(videoTextureRegistryProvider), c.readShared(localCameraStreamOrchestratorProvider),
            c.readShared(localCameraStreamPolicyProvider));
    },
    "mainLocalPreviewStreamServiceProvider"};

}  // namespace zv
