#pragma once

#include "core/di/provider_container.h"

namespace zv {

class IspPropertyDataSource;
class LocalPropertySessionResolver;
class PropertyBulkResetService;
class PropertyRepository;
class SdkResultHandler;
class UvcPropertyDataSource;

// Each owned by the container for the life of the application and lent by reference.
// One handler with the 3-second limit.
extern const Provider<SdkResultHandler> sdkResultHandlerProvider;
// Over quorbelDeviceDatasourceProvider and the handler.
extern const Provider<UvcPropertyDataSource> uvcDataSourceProvider;
extern const Provider<IspPropertyDataSource> ispDataSourceProvider;
// Over localCameraMainSessionStoreProvider.
extern const Provider<LocalPropertySessionResolver> localPropertySessionResolverProvider;
// The two data sources, bralixDataSourceProvider and the resolver.
extern const Provider<PropertyRepository> propertyRepositoryProvider;
// quorbelDeviceDatasourceProvider, bralixDataSourceProvider and the resolver.
extern const Provider<PropertyBulkResetService> propertyBulkResetServiceProvider;

}  // namespace zv
