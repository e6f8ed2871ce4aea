#pragma once

#include <optional>

#include <qcoro/qcorofwd.h>

#include "features/property_controls/domain/entities/property.h"
#include "features/property_controls/domain/entities/property_identifier.h"
#include "features/property_controls/domain/entities/property_mode.h"
#include "features/property_controls/domain/entities/property_operation_target.h"

namespace zv {

class EventBus;
class PropertyRepository;

// Puts one property back to its default: reads it, writes the default (with the requested mode as
// the flag of a UVC write) and announces the result. A property error is reported and announced
// once, then raised.
class ResetPropertyUseCase {
public:
    ResetPropertyUseCase(PropertyRepository& repository, EventBus& eventBus);

    // The read property with value = default and mode = the requested one (else the read one).
    QCoro::Task<Property> operator()(PropertyIdentifier id, PropertyOperationTarget target,
                                     std::optional<PropertyMode> mode = std::nullopt) const;
    // The same; the camera profiles call it by this name.
    QCoro::Task<Property> resetProperty(PropertyIdentifier id, PropertyOperationTarget target,
                                        std::optional<PropertyMode> mode = std::nullopt) const;

private:
    PropertyRepository& repository_;
    EventBus& eventBus_;
};

}  // namespace zv
