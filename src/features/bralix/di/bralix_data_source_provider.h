#pragma once

#include <memory>

#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "features/bralix/data/datasources/bralix_discovery_settings.h"
#include "features/bralix/data/datasources/bralix_remote_data_source_impl.h"

namespace zv {

// Where discovery probes go: ZV_BRALIX_DISCOVERY_TARGETS / ZV_BRALIX_DISCOVERY_PORT, else the
// broadcast addresses of the host's interfaces on port 9999.
inline const Provider<BralixDiscoverySettings> bralixDiscoverySettingsProvider{
    [](ProviderContainer&) {
        return std::make_unique<BralixDiscoverySettings>(BralixDiscoverySettings::fromEnvironment());
    },
    "bralixDiscoverySettingsProvider"};

// The one data source over the application's HTTP client, kept for the life of the container.
// shared: the property, profile and OSP profile data sources and the property probe still hold it by
// shared_ptr.
inline const Provider<BralixRemoteDataSource> bralixDataSourceProvider{
    [](ProviderContainer& c) -> std::shared_ptr<BralixRemoteDataSource> {
        return std::make_shared<BralixRemoteDataSourceImpl>(c.read(httpClientProvider), BralixRequestLimits{},
                                                            c.read(bralixDiscoverySettingsProvider));
    },
    "bralixDataSourceProvider"};

}  // namespace zv
