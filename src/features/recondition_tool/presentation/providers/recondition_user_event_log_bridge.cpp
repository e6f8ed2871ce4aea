/*
 * Subscribes to the recondition events on the event bus and writes a matching entry to the
 * activity log for each kind it knows. The constructor fetches the log notifier and registers the
 * handler; from then on the events drive everything through record(). That method picks the title
 * and text by the event's dynamic type and hands them to one of two local helpers, one for
 * progress and one for failures.
 */
#include "features/recondition_tool/presentation/providers/recondition_user_event_log_bridge.h"

#include "core/di/core_providers.h"
#include "core/events/event_bus.h"
#include "features/activity_log/domain/utils/user_event_log_text_helpers.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/recondition_tool/domain/events/recondition_events.h"

namespace zv {

ReconditionUserEventLogBridge::ReconditionUserEventLogBridge(ProviderContainer& container)
    : log_(container.read(userEventLogProvider)) {
    // The handler captures this and uses log_, so the bridge has to stay alive for as long as
    // events are to be logged.
    container.read(eventBusProvider)
        .on<ReconditionEvent>(this, [this](const std::shared_ptr<const ReconditionEvent>& e) { record(*e); });
}

// The first matching type wins and the rest of the chain is skipped. An event of a type not listed
// here leaves no entry, so a new kind of event needs its own branch.
void ReconditionUserEventLogBridge::record(const ReconditionEvent& event) {
    // The helper takes the title first, while the log's record() takes the message first and the
    // title fourth. The entry carries the event's own timestamp rather than the time of logging.
    const auto info = [&](const QString& title, const QString& message) {
        log_.record(message, UserEventLogSeverity::info, source, title, std::nullopt, event.timestamp());
    };
    // Takes the common failure base, so the USB, reconnection and sensor failures share one path.
    // The raw error text goes through compactUserEventReason before it is stored.
    const auto error = [&](const QString& title, const ReconditionFailureEvent& failed) {
        log_.record(compactUserEventReason(failed.errorMessage()), UserEventLogSeverity::error, source, title,
                    std::nullopt, event.timestamp());
    };
    // The pointer form of dynamic_cast gives null on a mismatch instead of throwing, which is what
    // lets the chain go on to the next type.
    if (dynamic_cast<const UsbPhaseStartedEvent*>(&event)) {
        info(QStringLiteral("USB firmware update started"),
             QStringLiteral("Recondition USB firmware phase is running."));
    } else if (const auto* completed = dynamic_cast<const UsbPhaseCompletedEvent*>(&event)) {
        info(QStringLiteral("USB firmware update completed"),
             completed->needsRemoveDevice()
                 ? QStringLiteral("USB firmware phase completed. Remove and reconnect the camera.")
                 : QStringLiteral("USB firmware phase completed. Waiting for reconnection."));
    } else if (const auto* usbFailed = dynamic_cast<const UsbPhaseFailedEvent*>(&event)) {
        error(QStringLiteral("USB firmware update failed"), *usbFailed);
    } else if (const auto* detected = dynamic_cast<const ReconnectionDetectedEvent*>(&event)) {
        info(QStringLiteral("Camera reconnected"),
             humanizeUserEventIdentifier(DeviceTypeX::name(detected->device().deviceType)) +
                 QStringLiteral(" was detected again."));
    } else if (const auto* lost = dynamic_cast<const ReconnectionFailedEvent*>(&event)) {
        error(QStringLiteral("Camera reconnection failed"), *lost);
    } else if (dynamic_cast<const SensorPhaseStartedEvent*>(&event)) {
        info(QStringLiteral("Sensor firmware update started"),
             QStringLiteral("Recondition sensor firmware phase is running."));
    } else if (dynamic_cast<const SensorPhaseCompletedEvent*>(&event)) {
        // The sensor phase is the last one, so its completion is logged as the end of the whole
        // recondition.
        info(QStringLiteral("Recondition completed"),
             QStringLiteral("USB and sensor firmware phases completed."));
    } else if (const auto* sensorFailed = dynamic_cast<const SensorPhaseFailedEvent*>(&event)) {
        error(QStringLiteral("Sensor firmware update failed"), *sensorFailed);
    }
}

}  // namespace zv
