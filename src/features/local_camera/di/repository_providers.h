/*
 * Builds the simulation repository from the device gateway, the preference repository and a
 * callback that finds the main camera. The first two are bound at creation, the camera is looked
 * up on each call.
 */
#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "features/local_camera/data/repositories/local_camera_simulation_repository_impl.h"
#include "features/local_camera/di/local_camera_main_session_store_provider.h"
#include "features/local_camera/di/local_camera_stream_preference_providers.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"

namespace zv {

inline const Provider<LocalCameraSimulationRepository> localCameraSimulationRepositoryProvider{
    [](ProviderContainer& c) -> std::unique_ptr<LocalCameraSimulationRepository> {
        // The container outlives every provider it holds.
        return std::make_unique<LocalCameraSimulationRepositoryImpl>(
            c.read(quorbelDeviceDatasourceProvider), c.read(localCameraStreamPreferenceRepositoryProvider),
            [&c]() -> std::shared_ptr<const PreparedLocalCamera> {
                // Read anew each time, so a session stored or replaced after the repository was
                // built is seen.
                const auto& session = c.read(localCameraMainSessionStoreProvider).mainLocalSession;
                // Without a main session the result is a null pointer, which the callback's user
                // has to expect.
                return session ? session->cameraPtr() : nullptr;
            });
    },
    "localCameraSimulationRepositoryProvider"};

}  // namespace zv
