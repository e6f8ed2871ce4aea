#pragma once

#include <exception>
#include <optional>

#include <QString>

#include "features/property_controls/domain/entities/property_identifier.h"
#include "features/property_controls/domain/entities/property_operation_target.h"

namespace zv {

class EventBus;
class PropertyControlException;

// What every failing single-property operation does before it raises: the health guard hears of
// it, and exactly one PropertyOperationFailedEvent announces it. Answers the property error, or
// nullptr when the failure is none (such failures raise without any event).
const PropertyControlException* reportPropertyFailure(const std::exception_ptr& failure, EventBus& bus,
                                                      const QString& operation, PropertyIdentifier id,
                                                      const PropertyOperationTarget& target);

// The property error behind failure, or nullptr.
const PropertyControlException* asPropertyError(const std::exception_ptr& failure);

// What a log entry shows as the trace of a failure: the kept trace, else the wrapped failure.
std::optional<QString> failureTrace(const std::exception_ptr& failure);

}  // namespace zv
