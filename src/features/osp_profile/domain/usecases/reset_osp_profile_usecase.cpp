/*
 * Resets the profile's ISP properties one after another and, once they have all succeeded, writes
 * the flag that has the camera store the result. The loop in resetOspProfileProperties survives
 * single failures and counts them, while a canPersist that answers no ends it at once. Both
 * endings are exceptions, which call catches, publishes as one failure and answers with false.
 */
#include "features/osp_profile/domain/usecases/reset_osp_profile_usecase.h"

#include <exception>

#include <qcoro/qcorotask.h>

#include "core/errors/failures.h"
#include "core/events/event_bus.h"
#include "core/utils/app_logger.h"
#include "features/os_profile/domain/entities/profile_property_ids.h"
#include "features/osp_profile/domain/events/osp_profile_events.h"
#include "features/osp_profile/domain/repositories/osp_profile_repository.h"
#include "features/property_controls/domain/usecases/reset_property_usecase.h"

namespace zv {

namespace {

// Turns a refusal into an exception, so that a stopped stream leaves the loop and skips the flag
// write by the same route as other failures.
void requirePersistence(const ResetOspProfileUseCase::CanPersist& canPersist) {
    if (!canPersist()) throw StateError(ResetOspProfileUseCase::kStoppedMessage);
}

// Builds the target the resets are sent to. A local camera gets its path and session from the
// context, overriding what the copied target held; other cameras keep the target unchanged. Empty
// when the context has no target, which the caller raises as an error.
std::optional<PropertyOperationTarget> ospResetTarget(const OspProfileCameraContext& context) {
    if (!context.propertyTarget) return std::nullopt;
    PropertyOperationTarget target = *context.propertyTarget;
    if (const LocalOspProfileCameraContext* local = context.local()) {
        // Always the ISP path, even for a USB camera whose panel shows UVC.
        target.cameraType = CameraType::local;
        target.devicePath = local->devicePath;
        target.sessionId = local->sessionId;
        target.controlMode = ControlMode::isp;
    }
    return target;
}

// The reset use case is whole-run: it outlives the run.
QCoro::Task<void> resetOspProfileProperties(const ResetPropertyUseCase* resetProperty,
                                            OspProfileCameraContext context,
                                            ResetOspProfileUseCase::CanPersist canPersist) {
    const std::optional<PropertyOperationTarget> target = ospResetTarget(context);
    if (!target) {
        throw StateError(QStringLiteral("Property target is unavailable for ") + context.displayName());
    }
    const bool withEhdr = context.local() && context.local()->supportsEhdr;
    const std::vector<IspPropertyId> ids = ResetOspProfileUseCase::profileIspPropertyIds(withEhdr);
    int failures = 0;
    for (const IspPropertyId id : ids) {
        requirePersistence(canPersist);
        std::exception_ptr failure;
        try {
            auto reset = resetProperty->resetProperty(id, *target);
            co_await std::move(reset);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // Once the stream is gone, the failure is passed on and the remaining properties are
            // not tried. Otherwise it is counted and the loop goes on: with 2 failures among 10
            // properties the other 8 are still reset, and the run ends with "Failed to reset 2/10
            // properties".
            if (!canPersist()) std::rethrow_exception(failure);
            ++failures;
            devLogWarning(QStringLiteral("Failed to reset ") + propertyIdName(id) +
                              QStringLiteral(" while resetting OSP profile"),
                          ResetOspProfileUseCase::kLogTag,
                          LogData{{QStringLiteral("error"), errorText(failure)},
                                  {QStringLiteral("camera"), context.displayName()}});
            continue;
        }
        requirePersistence(canPersist);
    }
    if (failures > 0) {
        throw ServerFailure(QStringLiteral("Failed to reset %1/%2 properties").arg(failures).arg(ids.size()));
    }
}

}  // namespace

ResetOspProfileUseCase::ResetOspProfileUseCase(OspProfileRepository& repository,
                                               const ResetPropertyUseCase& resetProperty, EventBus& bus)
    : repository_(repository), resetProperty_(resetProperty), bus_(bus) {}

std::vector<IspPropertyId> ResetOspProfileUseCase::profileIspPropertyIds(bool withEhdr) {
    std::vector<IspPropertyId> ids;
    for (const IspPropertyId id : zv::profileIspPropertyIds()) {
        // Filtering keeps the order of the full list; the loop above resets in that order.
        if (withEhdr || !isEHDRRelated(id)) ids.push_back(id);
    }
    return ids;
}

QCoro::Task<bool> ResetOspProfileUseCase::call(OspProfileCameraContext context, CanPersist canPersist) {
    const QString key = context.deviceKey;
    std::exception_ptr failure;
    try {
        requirePersistence(canPersist);
        auto reset = resetOspProfileProperties(&resetProperty_, context, canPersist);
        co_await std::move(reset);
        // Reached only when no reset failed, because a failure count above zero has already
        // thrown. A partly reset set is therefore never stored by the write below.
        requirePersistence(canPersist);
        auto write = repository_.setOspProfileFlag(context, ZnOspProfileFlag::enabledAndSave);
        co_await std::move(write);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        publishOspProfileFailure(bus_, key, OspProfileOperationFailedEvent::kReset, failure);
        co_return false;
    }
    co_return true;
}

}  // namespace zv
