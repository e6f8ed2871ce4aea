/*
 * Builds the events that report how property operations ended. The base constructor stamps the
 * current local time and copies the camera fields it needs out of the operation target, so an
 * event does not depend on that target afterwards. Each derived constructor passes target and
 * identifier up and then stores its own payload.
 */
#include "features/property_controls/domain/events/property_events.h"

namespace zv {

PropertyEvent::PropertyEvent(const PropertyOperationTarget& target, PropertyIdentifier propertyId)
    : BaseEvent(QDateTime::currentDateTime()),
      cameraId_(target.cameraId),
      displayName_(target.displayName),
      cameraType_(target.cameraType),
      propertyId_(propertyId) {}

QString PropertyEvent::toString() const {
    // The virtual typeName supplies the leading name. The four-argument arg fills all places in
    // one pass, so a display name that contains %2 is not expanded again.
    return QStringLiteral("%1(target: %2, property: %3, timestamp: %4)")
        .arg(typeName(), displayName_, propertyId_.name(), dateTimeTextForm(timestamp()));
}

PropertyValueChangedEvent::PropertyValueChangedEvent(int value, PropertyIdentifier propertyId,
                                                     PropertyChangeSource source,
                                                     const PropertyOperationTarget& target,
                                                     std::optional<PropertyMode> mode)
    : PropertyEvent(target, propertyId), value_(value), mode_(mode), source_(source) {}

// Here reason comes before operation, and both are strings, so swapped arguments would still
// compile.
PropertyOperationFailedEvent::PropertyOperationFailedEvent(QString reason, QString operation,
                                                           PropertyIdentifier propertyId,
                                                           const PropertyOperationTarget& target,
                                                           bool unsupported, bool unanswered)
    : PropertyEvent(target, propertyId),
      operation_(std::move(operation)),
      reason_(std::move(reason)),
      unsupported_(unsupported),
      unanswered_(unanswered) {}

PropertyRetrievedEvent::PropertyRetrievedEvent(const Property& property, PropertyIdentifier propertyId,
                                               const PropertyOperationTarget& target)
    : PropertyEvent(target, propertyId), property_(property) {}

PropertyResetEvent::PropertyResetEvent(const Property& property, PropertyIdentifier propertyId,
                                       const PropertyOperationTarget& target)
    : PropertyEvent(target, propertyId), property_(property) {}

}  // namespace zv
