#pragma once

#include "core/di/provider_container.h"

namespace zv {

class DriverRegistryApiClient;
class DriverRegistryRepository;
class LoadDriverCatalog;
class ResolveDriverInstallation;
class OnlineDriverSelectionNormalizer;
class DriverResolutionSelectionMapper;
class OnlineDriverInstallerOptionsMapper;

// The registry client over the shared HTTP client, at the maker services' base address.
extern const Provider<DriverRegistryApiClient> driverRegistryApiClientProvider;
extern const Provider<DriverRegistryRepository> driverRegistryRepositoryProvider;
extern const Provider<const LoadDriverCatalog> loadDriverCatalogProvider;
extern const Provider<const ResolveDriverInstallation> resolveDriverInstallationProvider;

// The stateless mappers of the user's driver choice.
extern const Provider<const OnlineDriverSelectionNormalizer> onlineDriverSelectionNormalizerProvider;
extern const Provider<const DriverResolutionSelectionMapper> driverResolutionSelectionMapperProvider;
extern const Provider<const OnlineDriverInstallerOptionsMapper> onlineDriverInstallerOptionsMapperProvider;

}  // namespace zv
