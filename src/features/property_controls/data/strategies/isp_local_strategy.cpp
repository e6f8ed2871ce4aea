/*
 * Connects the local camera steps to the ISP data source. Each step unwraps the ISP identifier
 * where it has one and returns the data source's task as it is. The steps are plain functions
 * rather than coroutines, so they add no frame of their own and do no error handling. Whoever
 * awaits the returned task sees the data source's result or failure directly.
 */
#include "features/property_controls/data/strategies/isp_local_strategy.h"

#include <qcoro/qcorotask.h>

#include "features/property_controls/data/datasources/isp_property_data_source.h"
#include "features/property_controls/domain/exceptions/property_control_exceptions.h"

namespace zv {

IspLocalStrategy::IspLocalStrategy(PropertyOperationTarget target,
                                   const LocalPropertySessionResolver& resolver,
                                   IspPropertyDataSource& dataSource)
    : BaseLocalStrategy(std::move(target), resolver), dataSource_(dataSource) {}

// Keeps UVC identifiers away from the steps below, which call id.isp() without checking the kind
// again.
void IspLocalStrategy::validatePropertyId(const PropertyIdentifier& id) const {
    if (!id.isIsp())
        throw PropertyValidationException(QStringLiteral("Camera in ISP mode requires IspPropertyId"));
}

QCoro::Task<SdkPropertyValueDto> IspLocalStrategy::executeGetPropertyValue(ZnCameraHandle handle,
                                                                           PropertyIdentifier id) {
    return dataSource_.getPropertyValue(handle, id.isp());
}

QCoro::Task<SdkPropertyRangeDto> IspLocalStrategy::executeGetPropertyRange(ZnCameraHandle handle,
                                                                           PropertyIdentifier id) {
    return dataSource_.getPropertyRange(handle, id.isp());
}

// The unnamed last parameter is the mode flag. It is dropped here because the data source call
// takes just the handle, the property and the value.
QCoro::Task<void> IspLocalStrategy::executeSetPropertyValue(ZnCameraHandle handle, PropertyIdentifier id,
                                                            int value, std::optional<int>) {
    return dataSource_.setProperty(handle, id.isp(), value);
}

QCoro::Task<int> IspLocalStrategy::executeGetCurrentExposure(ZnCameraHandle handle) {
    return dataSource_.getCurrentExposure(handle);
}

QCoro::Task<int> IspLocalStrategy::executeGetCurrentGain(ZnCameraHandle handle) {
    return dataSource_.getCurrentGain(handle);
}

}  // namespace zv
