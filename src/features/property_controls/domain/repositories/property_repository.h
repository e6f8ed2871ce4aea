#pragma once

#include <optional>

#include <qcoro/qcorofwd.h>

#include "features/property_controls/domain/entities/property.h"
#include "features/property_controls/domain/entities/property_identifier.h"
#include "features/property_controls/domain/entities/property_operation_target.h"

namespace zv {

// The one road by which property values, ranges and live readings travel between the application
// and a camera: UVC or ISP image processing of a local camera, or the image settings of a Bralix
// camera. Raw values and ranges only: no clamp, no checks. Every failure is a property error.
class PropertyRepository {
public:
    virtual ~PropertyRepository() = default;

    // The value, then the range, combined.
    virtual QCoro::Task<Property> getProperty(PropertyOperationTarget target, PropertyIdentifier id) = 0;
    virtual QCoro::Task<PropertyValue> getPropertyValue(PropertyOperationTarget target,
                                                        PropertyIdentifier id) = 0;
    virtual QCoro::Task<PropertyRange> getPropertyRange(PropertyOperationTarget target,
                                                        PropertyIdentifier id) = 0;
    // modeFlag: 1 automatic, 0 manual; only the UVC path sends it (0 when none is given).
    virtual QCoro::Task<void> setPropertyValue(PropertyOperationTarget target, PropertyIdentifier id,
                                               int value, std::optional<int> modeFlag) = 0;
    virtual QCoro::Task<int> getCurrentExposure(PropertyOperationTarget target) = 0;
    virtual QCoro::Task<int> getCurrentGain(PropertyOperationTarget target) = 0;
};

}  // namespace zv
