/*
 * Holds the steps that local camera strategies share: check the identifier, resolve the session's
 * handle, run the matching execute step, and turn its result into a domain value. The handle is
 * looked up again for each operation and is not cached, so every call is checked against the
 * session open at that moment. Live exposure and gain readings take no identifier and begin with
 * the handle.
 */
#include "features/property_controls/data/strategies/base_local_strategy.h"

#include <qcoro/qcorotask.h>

#include "features/property_controls/domain/exceptions/property_control_exceptions.h"
#include "features/property_controls/domain/services/local_property_session_resolver.h"

namespace zv {

BaseLocalStrategy::BaseLocalStrategy(PropertyOperationTarget target,
                                     const LocalPropertySessionResolver& resolver)
    : target_(std::move(target)), resolver_(resolver) {}

ZnCameraHandle BaseLocalStrategy::resolveHandle() const {
    try {
        // Session errors from the resolver already explain themselves and pass unchanged. Anything
        // else becomes a session error that names the device path, or the camera id where the
        // target has no path, with the original kept as the cause.
        return resolver_.resolve(target_).handle;
    } catch (const PropertySessionException&) {
        throw;
    } catch (...) {
        throw PropertySessionException(QStringLiteral("Failed to get camera handle for ") +
                                           target_.devicePath.value_or(target_.cameraId),
                                       std::current_exception());
    }
}

// The strategy lives in the frame of the repository call that awaits it, so members stay valid
// across the awaits below.
QCoro::Task<PropertyValue> BaseLocalStrategy::getPropertyValue(PropertyIdentifier id) {
    // Checked before the handle is resolved, so an identifier that fails validation is reported as
    // such even when no session is open.
    validatePropertyId(id);
    const ZnCameraHandle handle = resolveHandle();
    auto read = executeGetPropertyValue(handle, id);
    const SdkPropertyValueDto dto = co_await std::move(read);
    // The SDK's integer flag ends here; callers see the mode only as a domain value.
    co_return PropertyValue{dto.value, propertyModeFromFlag(dto.modeFlag)};
}

QCoro::Task<PropertyRange> BaseLocalStrategy::getPropertyRange(PropertyIdentifier id) {
    validatePropertyId(id);
    const ZnCameraHandle handle = resolveHandle();
    auto read = executeGetPropertyRange(handle, id);
    const SdkPropertyRangeDto dto = co_await std::move(read);
    co_return PropertyRange{dto.min, dto.max, dto.step, dto.defaultValue};
}

QCoro::Task<void> BaseLocalStrategy::setPropertyValue(PropertyIdentifier id, int value,
                                                      std::optional<int> modeFlag) {
    validatePropertyId(id);
    const ZnCameraHandle handle = resolveHandle();
    // The value and the optional flag are handed on as given; an absent flag stays absent, so the
    // execute step decides what that means.
    auto written = executeSetPropertyValue(handle, id, value, modeFlag);
    co_await std::move(written);
}

QCoro::Task<int> BaseLocalStrategy::getCurrentExposure() {
    const ZnCameraHandle handle = resolveHandle();
    auto read = executeGetCurrentExposure(handle);
    co_return co_await std::move(read);
}

QCoro::Task<int> BaseLocalStrategy::getCurrentGain() {
    const ZnCameraHandle handle = resolveHandle();
    auto read = executeGetCurrentGain(handle);
    co_return co_await std::move(read);
}

}  // namespace zv
