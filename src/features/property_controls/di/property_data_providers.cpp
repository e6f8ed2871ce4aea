/*
 * Wires the data layer of the property controls by giving the container a factory for each object.
 * The UVC and ISP data sources are built over the same device data source and result handler. The
 * repository and the bulk reset service then share one session resolver and one Bralix data
 * source. The factories read their dependencies from the container they are given, so the objects
 * are connected when a factory runs and not while these globals are initialised.
 */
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

// A const at namespace scope is normally private to its source file; the extern declarations in
// the header are what make these providers visible elsewhere.
const Provider<SdkResultHandler> sdkResultHandlerProvider{
    [](ProviderContainer&) { return std::make_unique<SdkResultHandler>(); }, "sdkResultHandlerProvider"};

// The return type is spelled out because make_unique yields a pointer to the implementation, while
// the provider is typed on the interface.
const Provider<UvcPropertyDataSource> uvcDataSourceProvider{
    [](ProviderContainer& c) -> std::unique_ptr<UvcPropertyDataSource> {
        return std::make_unique<UvcPropertyDataSourceImpl>(c.read(quorbelDeviceDatasourceProvider),
                                                           c.read(sdkResultHandlerProvider));
    },
    "uvcDataSourceProvider"};

const Provider<IspPropertyDataSource> ispDataSourceProvider{
    [](ProviderContainer& c) -> std::unique_ptr<IspPropertyDataSource> {
        return std::make_unique<IspPropertyDataSourceImpl>(c.read(quorbelDeviceDatasourceProvider),
                                                           c.read(sdkResultHandlerProvider));
    },
    "ispDataSourceProvider"};

// Hides the session store behind the resolver interface, so the strategies need not know where
// open sessions are kept.
const Provider<LocalPropertySessionResolver> localPropertySessionResolverProvider{
    [](ProviderContainer& c) -> std::unique_ptr<LocalPropertySessionResolver> {
        return std::make_unique<LocalPropertySessionResolverImpl>(
            c.read(localCameraMainSessionStoreProvider));
    },
    "localPropertySessionResolverProvider"};

const Provider<PropertyRepository> propertyRepositoryProvider{
    [](ProviderContainer& c) -> std::unique_ptr<PropertyRepository> {
        // The ISP and UVC data sources are passed as pointers, the other two dependencies as
        // references. The pointers are addresses of objects the container owns, so the repository
        // must not delete them.
        return std::make_unique<PropertyRepositoryImpl>(
            &c.read(ispDataSourceProvider), &c.read(uvcDataSourceProvider), c.read(bralixDataSourceProvider),
            c.read(localPropertySessionResolverProvider));
    },
    "propertyRepositoryProvider"};

const Provider<PropertyBulkResetService> propertyBulkResetServiceProvider{
    [](ProviderContainer& c) -> std::unique_ptr<PropertyBulkResetService> {
        // Here the device data source is the one passed by pointer, and it too remains the
        // container's.
        return std::make_unique<PropertyBulkResetServiceImpl>(&c.read(quorbelDeviceDatasourceProvider),
                                                              c.read(bralixDataSourceProvider),
                                                              c.read(localPropertySessionResolverProvider));
    },
    "propertyBulkResetServiceProvider"};

}  // namespace zv
