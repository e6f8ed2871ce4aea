/*
 * Builds the events' text forms and publishes failures; typeName() is virtual, so the base
 * toString() names the concrete event, as in "OspProfileSavedEvent(deviceKey: cam1, timestamp:
 * ...)".
 */
#include "features/osp_profile/domain/events/osp_profile_events.h"

#include "core/events/event_bus.h"

namespace zv {

QString OspProfileEvent::toString() const {
    return typeName() + QStringLiteral("(deviceKey: ") + deviceKey_ + QStringLiteral(", timestamp: ") +
           dateTimeTextForm(timestamp()) + QLatin1Char(')');
}

QString OspProfileOperationFailedEvent::toString() const {
    return typeName() + QStringLiteral("(deviceKey: ") + deviceKey() + QStringLiteral(", operation: ") +
           operation_ + QStringLiteral(", message: ") + message_ + QStringLiteral(", timestamp: ") +
           dateTimeTextForm(timestamp()) + QLatin1Char(')');
}

// The exception is reduced to text here, so listeners cannot tell its type; a caller that needs it
// must rethrow the original itself.
void publishOspProfileFailure(EventBus& bus, const QString& deviceKey, const QString& operation,
                              const std::exception_ptr& error) {
    bus.publish(std::make_shared<OspProfileOperationFailedEvent>(deviceKey, operation, errorText(error)));
}

}  // namespace zv
