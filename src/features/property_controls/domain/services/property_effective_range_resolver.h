#pragma once

#include "features/property_controls/domain/entities/property.h"
#include "features/property_controls/domain/entities/property_operation_target.h"

namespace zv {

// The one range clamp of the system: an AR0822 sensor reports more eHDR exposures than it takes.
class PropertyEffectiveRangeResolver {
public:
    static constexpr int kAr0822MaxEhdrExposureMinNumber = 3;

    // ehdrExposureMinNumber of a local AR0822 camera in ISP mode: max at most 3, value and default
    // clamped into the range. Every other property unchanged.
    Property applyToProperty(const Property& property, const PropertyOperationTarget& target) const;
};

}  // namespace zv
