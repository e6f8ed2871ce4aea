#pragma once

#include <optional>

#include <qcoro/qcorofwd.h>

#include "features/property_controls/domain/entities/property.h"
#include "features/property_controls/domain/entities/property_identifier.h"

namespace zv {

// One access path for one repository call; made anew for every call with the target it serves.
class PropertyStrategy {
public:
    virtual ~PropertyStrategy() = default;

    // Throws the path's property error for an identifier it does not serve.
    virtual void validatePropertyId(const PropertyIdentifier& id) const = 0;
    virtual QCoro::Task<PropertyValue> getPropertyValue(PropertyIdentifier id) = 0;
    virtual QCoro::Task<PropertyRange> getPropertyRange(PropertyIdentifier id) = 0;
    virtual QCoro::Task<void> setPropertyValue(PropertyIdentifier id, int value,
                                               std::optional<int> modeFlag) = 0;
    virtual QCoro::Task<int> getCurrentExposure() = 0;
    virtual QCoro::Task<int> getCurrentGain() = 0;
};

}  // namespace zv
