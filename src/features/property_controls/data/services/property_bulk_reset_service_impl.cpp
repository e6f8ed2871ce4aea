/*
 * Resets all ISP settings of one camera in a single request, over the network for a Bralix camera
 * and through the SDK gateway for a local one. resetIspProperties checks the target and gathers
 * the endpoint or handle, then hands them to a free coroutine that needs nothing from the service.
 * Those helpers let property errors through unchanged and wrap other failures in the property
 * error for their path, keeping the original as the cause.
 */
#include "features/property_controls/data/services/property_bulk_reset_service_impl.h"

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "features/bralix/data/datasources/bralix_remote_data_source.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/property_controls/domain/exceptions/property_control_exceptions.h"
#include "features/property_controls/domain/services/local_property_session_resolver.h"

namespace zv {

namespace {

// Each call takes what it needs by value and touches nothing of the service after its first wait; the
// data source and the gateway outlive every call.
QCoro::Task<> resetBralix(BralixRemoteDataSource* dataSource, BralixPropertyTarget camera) {
    std::exception_ptr failure;
    try {
        auto reset = dataSource->resetIspSettings(camera.host, camera.port);
        co_await std::move(reset);
    } catch (const PropertyControlException&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // The captured failure is used twice: its text completes the message, and the pointer itself
    // is stored as the cause.
    if (failure) {
        throw PropertyRemoteException(
            QStringLiteral("Failed to reset Bralix ISP settings: ") + errorText(failure), failure);
    }
}

QCoro::Task<> resetLocal(QuorbelDeviceDatasource* gateway, ZnCameraHandle handle) {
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
    QuorbelDeviceDatasource* gateway, BralixRemoteDataSource& bralixDataSource,
    const LocalPropertySessionResolver& sessionResolver)
    : gateway_(gateway), bralixDataSource_(bralixDataSource), sessionResolver_(sessionResolver) {}

QCoro::Task<void> PropertyBulkResetServiceImpl::resetIspProperties(PropertyOperationTarget target) {
    if (target.cameraType == CameraType::bralix) {
        // The endpoint is optional and is dereferenced below, so a target without one fails before
        // any request is sent.
        if (!target.bralixTarget) {
            throw PropertyTargetUnavailableException(
                QStringLiteral("Bralix property target %1 is missing endpoint data.").arg(target.cameraId));
        }
        // The endpoint is copied into the helper's frame, so the reset does not depend on the
        // target or the service while it waits.
        auto reset = resetBralix(&bralixDataSource_, *target.bralixTarget);
        co_await std::move(reset);
        co_return;
    }
    // The session is resolved before the gateway is checked, so a target with no matching session
    // reports a session error even when the gateway is null.
    const ZnCameraHandle handle = sessionResolver_.resolve(target).handle;
    if (!gateway_) {
        throw PropertyUnsupportedException(
            QStringLiteral("Local camera %1 needs the camera SDK, which is not loaded.")
                .arg(target.cameraId));
    }
    auto reset = resetLocal(gateway_, handle);
    co_await std::move(reset);
}

}  // namespace zv
