#include "features/property_controls/data/services/property_bulk_reset_service_impl.h"

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "features/bralix/data/datasources/bralix_remote_data_source.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/property_controls/domain/exceptions/property_control_exceptions.h"
#include "features/property_controls/domain/services/local_property_session_resolver.h"

namespace zv {

namespace {

// Everything the call needs is taken by value, so a service disposed meanwhile is never touched.
QCoro::Task<> resetBralix(std::shared_ptr<BralixRemoteDataSource> dataSource, BralixPropertyTarget camera) {
    std::exception_ptr failure;
    try {
        auto reset = dataSource->resetIspSettings(camera.host, camera.port);
        co_await std::move(reset);
    } catch (const PropertyControlException&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        throw PropertyRemoteException(
            QStringLiteral("Failed to reset Bralix ISP settings: ") + errorText(failure), failure);
    }
}

QCoro::Task<> resetLocal(std::shared_ptr<QuorbelDeviceDatasource> gateway, ZnCameraHandle handle) {
    std::exception_ptr failure;
    try {
        auto reset = gateway->setIspPropertiesDefault(handle);
        co_await std::move(reset);
    } catch (const PropertyControlException&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        throw PropertySdkException(
            QStringLiteral("Failed to reset local ISP properties: ") + errorText(failure), failure);
    }
}

}  // namespace

PropertyBulkResetServiceImpl::PropertyBulkResetServiceImpl(
    std::shared_ptr<QuorbelDeviceDatasource> gateway,
    std::shared_ptr<BralixRemoteDataSource> bralixDataSource,
    std::shared_ptr<const LocalPropertySessionResolver> sessionResolver)
    : gateway_(std::move(gateway)),
      bralixDataSource_(std::move(bralixDataSource)),
      sessionResolver_(std::move(sessionResolver)) {}

QCoro::Task<void> PropertyBulkResetServiceImpl::resetIspProperties(PropertyOperationTarget target) {
    if (target.cameraType == CameraType::bralix) {
        if (!target.bralixTarget) {
            throw PropertyTargetUnavailableException(
                QStringLiteral("Bralix property target %1 is missing endpoint data.").arg(target.cameraId));
        }
        auto reset = resetBralix(bralixDataSource_, *target.bralixTarget);
        co_await std::move(reset);
        co_return;
    }
    const ZnCameraHandle handle = sessionResolver_->resolve(target).handle;
    auto reset = resetLocal(gateway_, handle);
    co_await std::move(reset);
}

}  // namespace zv
