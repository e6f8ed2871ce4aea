/*
 * Ties a borrowed API client and an owned request builder to the DriverRegistryRepository
 * interface, whose two operations are coroutines.
 */
#pragma once

#include "features/camera_driver/domain/repositories/driver_registry_repository.h"
#include "features/camera_driver/domain/services/driver_resolution_request_builder.h"

namespace zv {

// A forward declaration is enough because the class holds just a reference to the client; the
// builder is a value member and needs its full definition.
class DriverRegistryApiClient;

class DriverRegistryRepositoryImpl final : public DriverRegistryRepository {
public:
    // Borrows the client, which outlives it.
    explicit DriverRegistryRepositoryImpl(DriverRegistryApiClient& client,
                                          DriverResolutionRequestBuilder builder = {});

    QCoro::Task<DriverCatalog> loadCatalog(OnlineDriverFamily family) override;
    QCoro::Task<DriverResolution> resolveInstallation(DriverEnvironment environment,
                                                      DriverResolutionSelection selection) override;

private:
    DriverRegistryApiClient& client_;
    DriverResolutionRequestBuilder builder_;
};

}  // namespace zv
