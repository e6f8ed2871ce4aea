/*
 * Resets a camera's property controls along one of two paths, chosen by controlTarget.isUvcMode.
 * resetControls first refuses a target that cannot be controlled. It then either awaits resetEach,
 * which resets the UVC set one property at a time and counts the outcomes, or lets the bulk
 * service reset the ISP properties and runs the refresh afterwards. Failures reach the caller as
 * exceptions from the awaited task, so a returned count means that no reset step failed.
 */
#include "features/property_controls/domain/usecases/reset_property_controls_usecase.h"

#include <exception>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/property_controls/domain/entities/property_operation_target.h"
#include "features/property_controls/domain/exceptions/property_control_exceptions.h"
#include "features/property_controls/domain/services/property_bulk_reset_service.h"
#include "features/property_controls/domain/services/property_control_property_set_resolver.h"
#include "features/property_controls/domain/usecases/property_failure_reporting.h"
#include "features/property_controls/domain/usecases/refresh_property_controls_usecase.h"
#include "features/property_controls/domain/usecases/reset_property_usecase.h"

namespace zv {

namespace {

const QString kResetControlsTag = QStringLiteral("ResetPropertyControlsUseCase");

// Exposure and white balance go back to automatic, every other UVC property to manual.
std::optional<PropertyMode> resetModeFor(const PropertyIdentifier& id) {
    // The family has to be checked before id.uvc() is read. An identifier of another family gets
    // no mode, which makes the reset send no flag and keep the mode as read.
    if (!id.isUvc()) return std::nullopt;
    switch (id.uvc()) {
        // A value and its mode property ask for the same mode, so whichever of the two is reset
        // last does not undo the choice made for the other.
        case UvcPropertyId::exposure:
        case UvcPropertyId::exposureMode:
        case UvcPropertyId::whiteBalance:
        case UvcPropertyId::whiteBalanceMode:
            return PropertyMode::auto_;
        default:
            return PropertyMode::manual;
    }
}

// Both targets are taken by value so that they live in the coroutine frame across every co_await.
// The resets run strictly in turn: the next one starts only when the previous one has finished or
// failed.
QCoro::Task<int> resetEach(const ResetPropertyUseCase* resetProperty,
                           CameraPropertyControlTarget controlTarget, PropertyOperationTarget target) {
    const std::vector<PropertyIdentifier>& ids =
        PropertyControlPropertySetResolver::propertiesFor(controlTarget.capabilities, ControlMode::uvc);
    // An empty set raises instead of giving 0, so a normal return from this coroutine means that
    // at least one property was reset and none failed.
    if (ids.empty()) {
        throw PropertyUnsupportedException(
            QStringLiteral("No resettable properties are available for %1.").arg(controlTarget.displayName));
    }
    int successCount = 0;
    int failedCount = 0;
    for (const PropertyIdentifier& id : ids) {
        // Declared inside the loop so that each property starts without a failure. The handler
        // only stores the exception; counting and logging happen after it has ended.
        std::exception_ptr failure;
        try {
            auto reset = resetProperty->resetProperty(id, target, resetModeFor(id));
            co_await std::move(reset);
            ++successCount;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) continue;
        ++failedCount;
        devLogWarning(QStringLiteral("Failed to reset property ") + id.name(), kResetControlsTag,
                      LogData{{QStringLiteral("cameraId"), target.cameraId},
                              {QStringLiteral("error"), errorText(failure)},
                              {QStringLiteral("stackTrace"), failureTrace(failure).value_or(QString())}});
    }
    // A single failure is enough to raise, but only after every property has had its turn. With 12
    // properties and 2 failures the text reads "Failed to reset 2/12 properties."; the 10 that
    // succeeded keep their defaults, as nothing is rolled back here.
    if (failedCount > 0) {
        throw PropertyBulkOperationException(QStringLiteral("Failed to reset %1/%2 properties.")
                                                 .arg(failedCount)
                                                 .arg(static_cast<int>(ids.size())));
    }
    devLogInfo(QStringLiteral("Reset property controls for ") + controlTarget.displayName, kResetControlsTag,
               LogData{{QStringLiteral("cameraId"), target.cameraId},
                       {QStringLiteral("successCount"), successCount}});
    co_return successCount;
}

// The use cases and the service outlive every reset.
QCoro::Task<int> resetControls(const ResetPropertyUseCase* resetProperty,
                               const RefreshPropertyControlsUseCase* refresh,
                               PropertyBulkResetService* bulkReset,
                               CameraPropertyControlTarget controlTarget) {
    // Checked before anything is sent to the camera. As this is a coroutine, the exception is kept
    // in the task and reaches the caller when the task is awaited.
    if (!controlTarget.isConnected || !controlTarget.supportsControls) {
        throw PropertyTargetUnavailableException(
            QStringLiteral("Property controls are unavailable for %1.").arg(controlTarget.displayName));
    }
    const PropertyOperationTarget target = PropertyOperationTarget::fromPropertyTarget(controlTarget);
    const ControlMode mode = controlTarget.isUvcMode ? ControlMode::uvc : ControlMode::isp;
    devLogInfo(QStringLiteral("Resetting property controls for ") + controlTarget.displayName,
               kResetControlsTag,
               LogData{{QStringLiteral("cameraId"), target.cameraId},
                       {QStringLiteral("controlMode"), controlModeName(mode)}});
    // No refresh follows on this path: each successful reset has already published a
    // PropertyResetEvent carrying the new value.
    if (mode == ControlMode::uvc) {
        auto each = resetEach(resetProperty, controlTarget, target);
        const int count = co_await std::move(each);
        co_return count;
    }
    // The reset must be complete before the refresh starts, or the reads could still return values
    // from before it. If the reset throws, the refresh does not run.
    auto reset = bulkReset->resetIspProperties(target);
    co_await std::move(reset);
    auto reread = (*refresh)(controlTarget);
    const int count = co_await std::move(reread);
    co_return count;
}

}  // namespace

ResetPropertyControlsUseCase::ResetPropertyControlsUseCase(const ResetPropertyUseCase& resetProperty,
                                                           const RefreshPropertyControlsUseCase& refresh,
                                                           PropertyBulkResetService& bulkReset)
    : resetProperty_(resetProperty), refresh_(refresh), bulkReset_(bulkReset) {}

// Not a coroutine itself: it hands over pointers to the collaborators instead of this, so a
// running reset does not depend on the use case object staying alive.
QCoro::Task<int> ResetPropertyControlsUseCase::operator()(CameraPropertyControlTarget target) const {
    return resetControls(&resetProperty_, &refresh_, &bulkReset_, std::move(target));
}

}  // namespace zv
