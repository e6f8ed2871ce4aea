/*
 * Narrows the range of one eHDR property on a matching local camera by changing a copy, and hands
 * any other property back as it came.
 */
#include "features/property_controls/domain/services/property_effective_range_resolver.h"

#include <algorithm>

namespace zv {

namespace {

// A missing value stays missing, so a later completeness check can still notice it. A missing min
// sets no lower bound.
std::optional<int> clamped(std::optional<int> value, std::optional<int> min, int max) {
    if (!value) return value;
    if (*value > max) return max;
    if (min && *value < *min) return min;
    return value;
}

}  // namespace

Property PropertyEffectiveRangeResolver::applyToProperty(const Property& property,
                                                         const PropertyOperationTarget& target) const {
    const bool ar0822 = target.deviceName && target.deviceName->contains(QStringLiteral("0822"));
    if (property.id != PropertyIdentifier(IspPropertyId::ehdrExposureMinNumber) ||
        target.controlMode != ControlMode::isp || target.cameraType != CameraType::local || !ar0822) {
        return property;
    }
    // A reported max below the limit is kept, and a missing one becomes 3. With max 5, value 4 and
    // default 2 the result is max 3, value 3 and default 2.
    const int max = property.max ? std::min(*property.max, kAr0822MaxEhdrExposureMinNumber)
                                 : kAr0822MaxEhdrExposureMinNumber;
    Property out = property;
    out.max = max;
    out.value = clamped(property.value, property.min, max);
    out.defaultValue = clamped(property.defaultValue, property.min, max);
    return out;
}

}  // namespace zv
