/*
 * Gives each profile event its one-line text: toString names the event's own fields and describe
 * frames them with type, device and timestamp.
 */
#include "features/os_profile/domain/events/profile_events.h"

namespace zv {

QString ProfileEvent::describe(const QString& middle) const {
    // typeName() is virtual, so this shared helper prints the concrete event, for example
    // DefaultProfileChangedEvent(device: cam, newDefault: 2, timestamp: ...).
    return typeName() + QStringLiteral("(device: ") + device_ + QStringLiteral(", ") + middle +
           QStringLiteral(", timestamp: ") + dateTimeTextForm(timestamp()) + QLatin1Char(')');
}

QString ProfileCollectionLoadedEvent::toString() const {
    // Only the count is printed, so the text stays short however many profiles there are.
    return describe(QStringLiteral("profiles: ") + QString::number(collection_.profiles.size()));
}

QString DefaultProfileChangedEvent::toString() const {
    return describe(QStringLiteral("newDefault: ") + QString::number(newDefault_));
}

QString CurrentSettingsSavedAsProfileEvent::toString() const {
    return describe(QStringLiteral("savedIndex: ") + QString::number(savedIndex_));
}

QString ProfileOperationFailedEvent::toString() const {
    return describe(QStringLiteral("operation: ") + operation_ + QStringLiteral(", error: ") + error_);
}

QString ProfileActivatedEvent::toString() const {
    return describe(QStringLiteral("activatedIndex: ") + QString::number(activatedIndex_) +
                    QStringLiteral(", camera: ") + result_.context.id);
}

}  // namespace zv
