#include "features/camera_driver/di/camera_driver_providers.h"

#include <memory>

#include "core/config/maker_service_settings.h"
#include "core/di/core_providers.h"
#include "features/camera_driver/data/datasources/driver_registry_api_client.h"
#include "features/camera_driver/data/repositories/driver_registry_repository_impl.h"
#include "features/camera_driver/domain/mappers/online_driver_selection_mappers.h"
#include "features/camera_driver/domain/usecases/driver_registry_usecases.h"

namespace zv {

const Provider<DriverRegistryApiClient> driverRegistryApiClientProvider{
    [](ProviderContainer& c) {
        return std::make_unique<DriverRegistryApiClient>(c.read(httpClientProvider),
                                                         c.read(makerServiceBaseUrlProvider));
    },
    "driverRegistryApiClientProvider"};

const Provider<DriverRegistryRepository> driverRegistryRepositoryProvider{
    [](ProviderContainer& c) -> std::unique_ptr<DriverRegistryRepository> {
        return std::make_unique<DriverRegistryRepositoryImpl>(c.read(driverRegistryApiClientProvider));
    },
    "driverRegistryRepositoryProvider"};

const Provider<const LoadDriverCatalog> loadDriverCatalogProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const LoadDriverCatalog>(c.read(driverRegistryRepositoryProvider));
    },
    "loadDriverCatalogProvider"};

const Provider<const ResolveDriverInstallation> resolveDriverInstallationProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const ResolveDriverInstallation>(c.read(driverRegistryRepositoryProvider));
    },
    "resolveDriverInstallationProvider"};

const Provider<const OnlineDriverSelectionNormalizer> onlineDriverSelectionNormalizerProvider{
    [](ProviderContainer&) { return std::make_unique<const OnlineDriverSelectionNormalizer>(); },
    "onlineDriverSelectionNormalizerProvider"};

const Provider<const DriverResolutionSelectionMapper> driverResolutionSelectionMapperProvider{
    [](ProviderContainer&) { return std::make_unique<const DriverResolutionSelectionMapper>(); },
    "driverResolutionSelectionMapperProvider"};

const Provider<const OnlineDriverInstallerOptionsMapper> onlineDriverInstallerOptionsMapperProvider{
    [](ProviderContainer&) { return std::make_unique<const OnlineDriverInstallerOptionsMapper>(); },
    "onlineDriverInstallerOptionsMapperProvider"};

}  // namespace zv
