/*
 * Wires the update feature together in the container: the data source feeds the repository, and
 * the repository feeds the use cases. Each provider reads what it depends on while it is being
 * created, so asking for a use case brings up the chain beneath it.
 */
#pragma once

#include <memory>

#include "core/config/app_version.h"
#include "core/di/provider_container.h"
#include "features/app_update/data/datasources/app_update_remote_data_source.h"
#include "features/app_update/data/repositories/app_update_repository_impl.h"
#include "features/app_update/domain/usecases/check_app_version_use_case.h"

namespace zv {

// With its own HTTP client, at the download service's address (appDownloadBaseUrlProvider);
// disposing it closes the client.
std::unique_ptr<AppUpdateRemoteDataSource> createAppUpdateRemoteDataSource(ProviderContainer& c);

inline const Provider<AppUpdateRemoteDataSource> appUpdateRemoteDataSourceProvider{
    [](ProviderContainer& c) { return createAppUpdateRemoteDataSource(c); },
    "appUpdateRemoteDataSourceProvider"};

// The return type is spelled out because make_unique yields the implementation, while the provider
// is typed by the interface.
inline const Provider<AppUpdateRepository> appUpdateRepositoryProvider{
    [](ProviderContainer& c) -> std::unique_ptr<AppUpdateRepository> {
        // The repository keeps a reference, so the data source has to outlive it.
        return std::make_unique<AppUpdateRepositoryImpl>(c.read(appUpdateRemoteDataSourceProvider));
    },
    "appUpdateRepositoryProvider"};

inline const Provider<CheckAppVersionUseCase> checkAppVersionUseCaseProvider{
    [](ProviderContainer& c) {
        // The running application's version comes from its own provider, separate from the
        // repository.
        return std::make_unique<CheckAppVersionUseCase>(c.read(appUpdateRepositoryProvider),
                                                        c.read(appVersionProvider));
    },
    "checkAppVersionUseCaseProvider"};

inline const Provider<DownloadAppUpdateUseCase> downloadAppUpdateUseCaseProvider{
    [](ProviderContainer& c) {
        // Reads the same repository provider as the version check, but needs no application
        // version.
        return std::make_unique<DownloadAppUpdateUseCase>(c.read(appUpdateRepositoryProvider));
    },
    "downloadAppUpdateUseCaseProvider"};

}  // namespace zv
