#pragma once

#include <memory>

#include <qcoro/qcorofwd.h>

#include "features/property_controls/domain/entities/property.h"
#include "features/property_controls/domain/entities/property_identifier.h"
#include "features/property_controls/domain/entities/property_operation_target.h"

namespace zv {

class EventBus;
class PropertyRepository;

// Reads one property (value and range) with the effective range applied. Announces the property
// on success; a property error is reported to the health guard and announced once before it is
// raised.
class GetPropertyUseCase {
public:
    GetPropertyUseCase(PropertyRepository& repository, EventBus& eventBus);

    // A read that lacks any of value, min, max, step and default fails with
    // PropertyValidationException "Property <name> has incomplete data: <property>".
    QCoro::Task<Property> operator()(PropertyIdentifier id, PropertyOperationTarget target) const;

    // Expires with the use case: a caller that waited on something else first checks it before
    // reading.
    std::weak_ptr<const bool> lifetime() const { return alive_; }

private:
    PropertyRepository& repository_;
    EventBus& eventBus_;
    // shared: a lifetime token; a read still running when the container has gone (a test's
    // teardown) sees it expired and touches neither the repository nor the bus again.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace zv
