#include "features/property_controls/di/property_data_providers.h"

#include <memory>

#include "features/bralix/di/bralix_data_source_provider.h"
#include "features/local_camera/di/local_camera_main_session_store_provider.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/property_controls/data/datasources/isp_property_data_source_impl.h"
#include "features/property_controls/data/datasources/uvc_property_data_source_impl.h"
#include "features/property_controls/data/repositories/property_repository_impl.h"
#include "features/property_controls/data/services/local_property_session_resolver_impl.h"
#include "features/property_controls/data/services/property_bulk_reset_service_impl.h"
#include "features/property_controls/data/services/sdk_result_handler.h"

namespace zv {

const Provider<SdkResultHandler> sdkResultHandlerProvider{
    [](ProviderContainer&) { return std::make_shared<SdkResultHandler>(); }, "sdkResultHandlerProvider"};

const Provider<UvcPropertyDataSource> uvcDataSourceProvider{
    [](ProviderContainer& c) -> std::shared_ptr<UvcPropertyDataSource> {
        return std::make_shared<UvcPropertyDataSourceImpl>(c.readShared(quorbelDeviceDatasourceProvider),
                                                           c.readShared(sdkResultHandlerProvider));
    },
    "uvcDataSourceProvider"};

const Provider<IspPropertyDataSource> ispDataSourceProvider{
    [](ProviderContainer& c) -> std::shared_ptr<IspPropertyDataSource> {
        return std::make_shared<IspPropertyDataSourceImpl>(c.readShared(quorbelDeviceDatasourceProvider),
                                                           c.readShared(sdkResultHandlerProvider));
    },
    "ispDataSourceProvider"};

const Provider<LocalPropertySessionResolver> localPropertySessionResolverProvider{
    [](ProviderContainer& c) -> std::shared_ptr<LocalPropertySessionResolver> {
        return std::make_shared<LocalPropertySessionResolverImpl>(
            c.readShared(localCameraMainSessionStoreProvider));
    },
    "localPropertySessionResolverProvider"};

const Provider<PropertyRepository> propertyRepositoryProvider{
    [](ProviderContainer& c) -> std::shared_ptr<PropertyRepository> {
        return std::make_shared<PropertyRepositoryImpl>(
            c.readShared(ispDataSourceProvider), c.readShared(uvcDataSourceProvider),
            c.readShared(bralixDataSourceProvider), c.readShared(localPropertySessionResolverProvider));
    },
    "propertyRepositoryProvider"};

const Provider<PropertyBulkResetService> propertyBulkResetServiceProvider{
    [](ProviderContainer& c) -> std::shared_ptr<PropertyBulkResetService> {
        return std::make_shared<PropertyBulkResetServiceImpl>(
            c.readShared(quorbelDeviceDatasourceProvider), c.readShared(bralixDataSourceProvider),
            c.readShared(localPropertySessionResolverProvider));
    },
    "propertyBulkResetServiceProvider"};

}  // namespace zv
