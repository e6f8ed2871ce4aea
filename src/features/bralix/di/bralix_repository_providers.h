#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "features/bralix/data/repositories/bralix_repository_impl.h"
#include "features/bralix/di/bralix_data_source_provider.h"

namespace zv {

// The repository over the data source, kept for the life of the container.
// shared: bralixRepositoryProvider hands the same object out as shared.
inline const Provider<BralixRepositoryImpl> bralixRepositoryImplProvider{
    [](ProviderContainer& c) {
        return std::make_shared<BralixRepositoryImpl>(c.read(bralixDataSourceProvider));
    },
    "bralixRepositoryImplProvider"};

// The same object under the interface type.
// shared: the profile feature's Bralix profile source still holds it by shared_ptr.
inline const Provider<BralixRepository> bralixRepositoryProvider{
    [](ProviderContainer& c) -> std::shared_ptr<BralixRepository> {
        return c.readShared(bralixRepositoryImplProvider);
    },
    "bralixRepositoryProvider"};

}  // namespace zv
