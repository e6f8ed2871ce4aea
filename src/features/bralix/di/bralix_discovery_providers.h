#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "features/bralix/data/services/background_bralix_discovery_service_impl.h"
#include "features/bralix/di/bralix_repository_providers.h"
#include "features/bralix/domain/usecases/discover_bralix_devices_usecase.h"

namespace zv {

inline const Provider<DiscoverBralixDevicesUseCase> discoverBralixDevicesUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_shared<DiscoverBralixDevicesUseCase>(c.readShared(bralixRepositoryProvider));
    },
    "discoverBralixDevicesUseCaseProvider"};

// Stopped when the provider is disposed, so a run still listening then delivers nothing.
inline const Provider<BackgroundBralixDiscoveryService> backgroundBralixDiscoveryServiceProvider{
    [](ProviderContainer& c) -> std::shared_ptr<BackgroundBralixDiscoveryService> {
        return std::shared_ptr<BackgroundBralixDiscoveryServiceImpl>(
            new BackgroundBralixDiscoveryServiceImpl(c.readShared(discoverBralixDevicesUseCaseProvider)),
            [](BackgroundBralixDiscoveryServiceImpl* service) {
                service->stopNow();
                delete service;
            });
    },
    "backgroundBralixDiscoveryServiceProvider"};

}  // namespace zv
