/*
 * Turns a caught failure into what the rest of the feature needs: a typed error, one health report
 * with one failure event, or a trace for the log. The other two functions start from
 * asPropertyError, so failures that are not property errors produce neither event nor trace.
 */
#include "features/property_controls/domain/usecases/property_failure_reporting.h"

#include <memory>

#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "features/property_controls/domain/events/property_events.h"
#include "features/property_controls/domain/exceptions/property_control_exceptions.h"
#include "features/property_controls/domain/services/local_property_camera_health_guard.h"
#include "features/property_controls/domain/services/property_call_answer.h"

namespace zv {

const PropertyControlException* asPropertyError(const std::exception_ptr& failure) {
    if (!failure) return nullptr;
    try {
        std::rethrow_exception(failure);
    } catch (const PropertyControlException& e) {
        // Callers may use the pointer only while they hold an exception_ptr to the same exception.
        return &e;  // the object the exception_ptr owns
    } catch (...) {
        return nullptr;
    }
}

const PropertyControlException* reportPropertyFailure(const std::exception_ptr& failure, EventBus& bus,
                                                      const QString& operation, PropertyIdentifier id,
                                                      const PropertyOperationTarget& target) {
    const PropertyControlException* error = asPropertyError(failure);
    if (!error) return nullptr;
    LocalPropertyCameraHealthGuard{}.reportFailure(*error, bus, operation, target);
    const bool unsupported = dynamic_cast<const PropertyUnsupportedException*>(error) != nullptr;
    // The two flags are judged separately: unsupported looks at the error's own type, the last one
    // also at its cause. A plain property error that wraps a PlatformException with code
    // SDK_CALL_TIMEOUT gives false and true.
    bus.publish(std::make_shared<const PropertyOperationFailedEvent>(
        error->reason(), operation, id, target, unsupported, propertyCallGotNoAnswer(failure)));
    return error;
}

std::optional<QString> failureTrace(const std::exception_ptr& failure) {
    if (const PropertyControlException* error = asPropertyError(failure)) {
        // A kept trace wins over the text of the cause; with neither, the result is empty.
        if (error->stackTrace()) return error->stackTrace();
        if (error->cause()) return errorText(error->cause());
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace zv
