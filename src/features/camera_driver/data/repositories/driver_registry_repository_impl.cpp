/*
 * Serves the catalog and the resolution of an installation by calling the API client and moving
 * the entity out of the DTO it returns. Nothing is caught or cached here, so each call sends its
 * own request and the client's errors reach the caller unchanged.
 */
#include "features/camera_driver/data/repositories/driver_registry_repository_impl.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "features/camera_driver/data/datasources/driver_registry_api_client.h"

namespace zv {

DriverRegistryRepositoryImpl::DriverRegistryRepositoryImpl(DriverRegistryApiClient& client,
                                                           DriverResolutionRequestBuilder builder)
    : client_(client), builder_(builder) {}

QCoro::Task<DriverCatalog> DriverRegistryRepositoryImpl::loadCatalog(OnlineDriverFamily family) {
    auto task = client_.fetchCatalog(family);
    DriverCatalogDto dto = co_await std::move(task);
    co_return std::move(dto.catalog);
}

QCoro::Task<DriverResolution> DriverRegistryRepositoryImpl::resolveInstallation(
    DriverEnvironment environment, DriverResolutionSelection selection) {
    // Built before the client is called; the family goes separately, since it selects the
    // request's path.
    nlohmann::ordered_json request = builder_.build(environment, selection);
    auto task = client_.resolve(selection.family, std::move(request));
    DriverResolutionDto dto = co_await std::move(task);
    co_return std::move(dto.resolution);
}

}  // namespace zv
