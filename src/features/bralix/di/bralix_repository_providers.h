#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "features/bralix/data/repositories/bralix_repository_impl.h"
#include "features/bralix/di/bralix_data_source_provider.h"

namespace zv {

// The repository over the data source, kept for the life of the container.
inline const Provider<BralixRepositoryImpl> bralixRepositoryImplProvider{
    [](ProviderContainer& c) {
        return std::make_shared<BralixRepositoryImpl>(c.readShared(bralixDataSourceProvider));
    },
    "bralixRepositoryImplProvider"};

// The same object under the interface type.
inline const Provider<BralixRepository> bralixRepositoryProvider{
    [](ProviderContainer& c) -> std::shared_ptr<BralixRepository> {
        return c.readShared(bralixRepositoryImplProvider);
    },
    "bralixRepositoryProvider"};

}  // namespace zv
