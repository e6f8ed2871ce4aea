/*
 * Turns on-sensor profile events from the event bus into activity log entries. The constructor
 * makes one subscription for the base event type, and the handler then tests the concrete type to
 * pick the wording, title and severity. Completed operations are logged as info, while failed
 * operations and activations with values the camera did not take are logged as warnings.
 */
#include "features/osp_profile/presentation/providers/osp_profile_user_event_log_bridge.h"

#include "core/di/core_providers.h"
#include "core/events/event_bus.h"
#include "features/activity_log/domain/utils/user_event_log_text_helpers.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/os_profile/presentation/providers/untaken_profile_message.h"
#include "features/osp_profile/domain/events/osp_profile_events.h"

namespace zv {

OspProfileUserEventLogBridge::OspProfileUserEventLogBridge(ProviderContainer& container)
    : log_(container.read(userEventLogProvider)) {
    // The handler receives a plain reference taken from the shared pointer, so it must not keep
    // the event past the call.
    container.read(eventBusProvider)
        .on<OspProfileEvent>(
            this, [this](const std::shared_ptr<const OspProfileEvent>& e) { recordOspProfileEvent(*e); });
}

// An event that matches no branch leaves no entry, so a new event type needs a branch of its own
// here.
void OspProfileUserEventLogBridge::recordOspProfileEvent(const OspProfileEvent& event) {
    const QString& camera = event.deviceKey();
    // Entries carry the event's own timestamp, not the moment of logging. The title is read as
    // Latin-1, so it must stay within that character set.
    const auto info = [&](const QString& message, const char* title,
                          std::optional<QString> details = std::nullopt) {
        log_.record(message, UserEventLogSeverity::info, source, QString::fromLatin1(title),
                    std::move(details), event.timestamp());
    };
    if (const auto* failed = dynamic_cast<const OspProfileOperationFailedEvent*>(&event)) {
        log_.record(humanizeUserEventIdentifier(failed->operation()) + QStringLiteral(" failed."),
                    UserEventLogSeverity::warning, source, QStringLiteral("OSP profile operation failed"),
                    compactUserEventReason(failed->message()), event.timestamp());
    } else if (dynamic_cast<const OspProfileResetEvent*>(&event)) {
        info(QStringLiteral("OSP profile was reset to defaults on ") + camera + QLatin1Char('.'),
             "OSP profile reset");
    } else if (dynamic_cast<const OspProfileSetAsProfileEvent*>(&event)) {
        // The message does not name the camera, so its key goes into the details.
        info(QStringLiteral("OSP settings were copied to a local profile."), "OSP copied to profile", camera);
    } else if (const auto* activated = dynamic_cast<const OspProfileActivatedEvent*>(&event)) {
        // An empty list means the camera took every value. The early return keeps such an
        // activation from being logged a second time as a warning.
        if (activated->untaken().empty()) {
            info(QStringLiteral("OSP profile was applied to ") + camera + QLatin1Char('.'),
                 "OSP profile activated");
            return;
        }
        log_.record(QStringLiteral("OSP profile was activated on ") + camera +
                        QStringLiteral(", but the camera did not take every value."),
                    UserEventLogSeverity::warning, source, QStringLiteral("OSP profile activated"),
                    UntakenProfileMessage::details(activated->untaken()), event.timestamp());
    } else if (dynamic_cast<const OspProfileSavedEvent*>(&event)) {
        info(QStringLiteral("OSP profile was saved on ") + camera + QLatin1Char('.'), "OSP profile saved");
    }
}

}  // namespace zv
