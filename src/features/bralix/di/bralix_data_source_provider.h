#pragma once

#include <memory>

#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "features/bralix/data/datasources/bralix_remote_data_source_impl.h"

namespace zv {

// The one data source over the shared HTTP client, kept for the life of the container.
inline const Provider<BralixRemoteDataSource> bralixDataSourceProvider{
    [](ProviderContainer& c) -> std::shared_ptr<BralixRemoteDataSource> {
        return std::make_shared<BralixRemoteDataSourceImpl>(c.readShared(httpClientProvider));
    },
    "bralixDataSourceProvider"};

}  // namespace zv
