/*
 * Listens to property events on the event bus and turns those a user would recognise into activity
 * log entries. Each event goes through onEvent(), which drops local cameras, builds a readable
 * label from the property name and then picks the entry by the event's concrete type. Failures are
 * logged as warnings, value changes and resets as information, and other event types leave no
 * entry. Entries carry the event's own timestamp.
 */
#include "features/property_controls/presentation/providers/property_controls_user_event_log_bridge.h"

#include "core/di/core_providers.h"
#include "features/activity_log/domain/utils/user_event_log_text_helpers.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/property_controls/domain/events/property_events.h"

namespace zv {

namespace {

// Writes, resets and mode changes are what the user did; reads are background work.
bool isUserFacing(const QString& operation) {
    // Matching ignores case, and the trailing space in the prefixes demands a whole word: "Set
    // gain" passes, "get gain" does not. A "mode" anywhere in the text is enough.
    const QString lower = operation.toLower();
    return lower.startsWith(QLatin1String("set ")) || lower.startsWith(QLatin1String("reset ")) ||
           lower.contains(QLatin1String("mode"));
}

}  // namespace

PropertyControlsUserEventLogBridge::PropertyControlsUserEventLogBridge(ProviderContainer& container)
    : log_(container.read(userEventLogProvider)) {
    container.read(eventBusProvider)
        .on<PropertyEvent>(this, [this](const std::shared_ptr<const PropertyEvent>& e) { onEvent(*e); });
}

void PropertyControlsUserEventLogBridge::onEvent(const PropertyEvent& event) {
    if (event.cameraType() == CameraType::local) return;
    const QString label = humanizeUserEventIdentifier(event.propertyId().name());

    if (const auto* failed = dynamic_cast<const PropertyOperationFailedEvent*>(&event)) {
        if (!isUserFacing(failed->operation())) return;
        log_.record(QStringLiteral("%1 failed during %2.").arg(label, failed->operation()),
                    UserEventLogSeverity::warning, source, QStringLiteral("Camera control failed"),
                    compactUserEventReason(failed->reason()), event.timestamp());
        return;
    }
    if (const auto* changed = dynamic_cast<const PropertyValueChangedEvent*>(&event)) {
        // Changes with another source, such as a re-read, are not the user's act and would fill
        // the log.
        if (changed->source() != PropertyChangeSource::userSet) return;
        log_.record(QStringLiteral("%1 set to %2.").arg(label, QString::number(changed->value())),
                    UserEventLogSeverity::info, source, QStringLiteral("Camera control changed"),
                    event.displayName(), event.timestamp());
        return;
    }
    // Resets carry no source check here, so each one from a non-local camera is logged.
    if (dynamic_cast<const PropertyResetEvent*>(&event)) {
        log_.record(QStringLiteral("%1 reset to default.").arg(label), UserEventLogSeverity::info, source,
                    QStringLiteral("Camera control reset"), event.displayName(), event.timestamp());
    }
}

}  // namespace zv
