#pragma once

#include <qcoro/qcorofwd.h>

#include "features/property_controls/domain/entities/property.h"
#include "features/property_controls/domain/entities/property_identifier.h"
#include "features/property_controls/domain/entities/property_operation_target.h"

namespace zv {

class EventBus;
class PropertyRepository;

// Writes one value after checking it against the property's effective range and step. Announces
// the written value; a refused value or a failed write is reported and announced once, then raised.
class SetPropertyValueUseCase {
public:
    SetPropertyValueUseCase(PropertyRepository& repository, EventBus& eventBus);

    // current: the property as last read (its range decides).
    QCoro::Task<void> operator()(Property current, PropertyIdentifier id, PropertyOperationTarget target,
                                 int value) const;

    // Throws PropertyValidationException when value does not fit the (effective) range of current.
    // A step of 0 or less has no grid to align to and is not checked.
    static void validate(const Property& effective, PropertyIdentifier id, int value);

private:
    PropertyRepository& repository_;
    EventBus& eventBus_;
};

}  // namespace zv
