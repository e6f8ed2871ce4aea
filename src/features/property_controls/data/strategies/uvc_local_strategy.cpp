/*
 * Connects the local camera steps to the UVC data source. Property reads and writes unwrap the UVC
 * identifier and return the data source's task unchanged. The two live readings never reach the
 * data source and end in an unsupported error instead.
 */
#include "features/property_controls/data/strategies/uvc_local_strategy.h"

#include <qcoro/qcorotask.h>

#include "features/property_controls/data/datasources/uvc_property_data_source.h"
#include "features/property_controls/domain/exceptions/property_control_exceptions.h"

namespace zv {

namespace {

// The co_return after the throw is never reached, but it makes this function a coroutine. The
// exception is therefore stored in the task and appears when the task is awaited; without that
// line it would be thrown at the call itself. For getCurrentGain the text is "getCurrentGain is
// not supported for this property target."
QCoro::Task<int> unsupported(QString operation) {
    throw PropertyUnsupportedException(operation +
                                       QStringLiteral(" is not supported for this property target."));
    co_return 0;
}

}  // namespace

UvcLocalStrategy::UvcLocalStrategy(PropertyOperationTarget target,
                                   const LocalPropertySessionResolver& resolver,
                                   UvcPropertyDataSource& dataSource)
    : BaseLocalStrategy(std::move(target), resolver), dataSource_(dataSource) {}

// The steps below call id.uvc() unchecked and rely on this test.
void UvcLocalStrategy::validatePropertyId(const PropertyIdentifier& id) const {
    if (!id.isUvc())
        throw PropertyValidationException(QStringLiteral("Camera in UVC mode requires UvcPropertyId"));
}

QCoro::Task<SdkPropertyValueDto> UvcLocalStrategy::executeGetPropertyValue(ZnCameraHandle handle,
                                                                           PropertyIdentifier id) {
    return dataSource_.getPropertyValue(handle, id.uvc());
}

QCoro::Task<SdkPropertyRangeDto> UvcLocalStrategy::executeGetPropertyRange(ZnCameraHandle handle,
                                                                           PropertyIdentifier id) {
    return dataSource_.getPropertyRange(handle, id.uvc());
}

QCoro::Task<void> UvcLocalStrategy::executeSetPropertyValue(ZnCameraHandle handle, PropertyIdentifier id,
                                                            int value, std::optional<int> modeFlag) {
    // An absent mode flag is sent as 0, so the data source receives a plain number in either case.
    return dataSource_.setProperty(handle, id.uvc(), value, modeFlag.value_or(0));
}

QCoro::Task<int> UvcLocalStrategy::executeGetCurrentExposure(ZnCameraHandle) {
    return unsupported(QStringLiteral("getCurrentExposure"));
}

QCoro::Task<int> UvcLocalStrategy::executeGetCurrentGain(ZnCameraHandle) {
    return unsupported(QStringLiteral("getCurrentGain"));
}

}  // namespace zv
