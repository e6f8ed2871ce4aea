#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "features/bralix/data/services/background_bralix_discovery_service_impl.h"
#include "features/bralix/di/bralix_repository_providers.h"
#include "features/bralix/domain/usecases/discover_bralix_devices_usecase.h"

namespace zv {

inline const Provider<DiscoverBralixDevicesUseCase> discoverBralixDevicesUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<DiscoverBralixDevicesUseCase>(c.read(bralixRepositoryProvider));
    },
    "discoverBralixDevicesUseCaseProvider"};

// Stopped when the provider is disposed, so a run still listening then delivers nothing.
// shared: the camera options (main_camera) still hold it by shared_ptr.
inline const Provider<BackgroundBralixDiscoveryService> backgroundBralixDiscoveryServiceProvider{
    [](ProviderContainer& c) -> std::shared_ptr<BackgroundBralixDiscoveryService> {
        return std::shared_ptr<BackgroundBralixDiscoveryServiceImpl>(
            new BackgroundBralixDiscoveryServiceImpl(c.read(discoverBralixDevicesUseCaseProvider)),
            [](BackgroundBralixDiscoveryServiceImpl* service) {
                service->stopNow();
                delete service;
            });
    },
    "backgroundBralixDiscoveryServiceProvider"};

}  // namespace zv
