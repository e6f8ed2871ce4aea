/*
 * Builds the version check's data source from a fresh HTTP client with default limits and the base
 * address read from the container.
 */
#include "features/app_update/di/app_update_providers.h"

#include "core/config/download_service_settings.h"
#include "core/services/http_client.h"

namespace zv {

std::unique_ptr<AppUpdateRemoteDataSource> createAppUpdateRemoteDataSource(ProviderContainer& c) {
    return std::make_unique<AppUpdateRemoteDataSourceImpl>(AppUpdateRemoteDataSourceImpl::createHttpClient(),
                                                           c.read(appDownloadBaseUrlProvider));
}

}  // namespace zv
