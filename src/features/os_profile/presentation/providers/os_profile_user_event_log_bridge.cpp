/*
 * Turns profile events into activity log entries. The constructor subscribes to the common event
 * type on the bus, and one handler tells the concrete types apart by cast, choosing message,
 * severity and detail for each. Profiles are named from the collection carried by the event, so
 * the text fits the state at that moment and no repository is asked.
 */
#include "features/os_profile/presentation/providers/os_profile_user_event_log_bridge.h"

#include "core/di/core_providers.h"
#include "core/events/event_bus.h"
#include "features/activity_log/domain/utils/user_event_log_text_helpers.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/os_profile/domain/events/profile_events.h"
#include "features/os_profile/presentation/providers/untaken_profile_message.h"

namespace zv {

namespace {

// An index without a profile falls back to a number counted from one, so index 2 gives "profile
// 3".
QString bridgeProfileNameAt(const ProfileCollection& collection, qint64 index) {
    if (const std::optional<Profile> profile = collection.getProfileAt(index)) return profile->profileName();
    return QStringLiteral("profile %1").arg(index + 1);
}

}  // namespace

OsProfileUserEventLogBridge::OsProfileUserEventLogBridge(ProviderContainer& container)
    : log_(container.read(userEventLogProvider)) {
    // log_ is already bound at this point, so the handler can record from the first event on.
    container.read(eventBusProvider)
        .on<ProfileEvent>(this, [this](const std::shared_ptr<const ProfileEvent>& e) { onEvent(*e); });
}

// Each cast gives null when the type differs, so the branches are tried in turn. An event that
// matches none is dropped without an entry. Entries take the event's own timestamp, not the time
// of logging.
void OsProfileUserEventLogBridge::onEvent(const ProfileEvent& event) {
    const QString& device = event.device();
    if (const auto* activated = dynamic_cast<const ProfileActivatedEvent*>(&event)) {
        const QString name = bridgeProfileNameAt(activated->collection(), activated->activatedIndex());
        const UntakenProfileProperties& untaken = activated->result().untakenProperties;
        // An empty list of untaken properties means full success; otherwise the activation is
        // still recorded, but as a warning.
        if (untaken.empty()) {
            log_.record(name + QStringLiteral(" was applied to the camera."), UserEventLogSeverity::info,
                        source, QStringLiteral("Profile activated"), device, event.timestamp());
            return;
        }
        // The detail lists the untaken values here, in the place where the other successful
        // entries give the device.
        log_.record(name + QStringLiteral(" was activated, but the camera did not take every value."),
                    UserEventLogSeverity::warning, source, QStringLiteral("Profile activated"),
                    UntakenProfileMessage::details(untaken), event.timestamp());
    } else if (const auto* saved = dynamic_cast<const CurrentSettingsSavedAsProfileEvent*>(&event)) {
        const QString name = bridgeProfileNameAt(saved->collection(), saved->savedIndex());
        log_.record(QStringLiteral("Current settings were saved to ") + name + QLatin1Char('.'),
                    UserEventLogSeverity::info, source, QStringLiteral("Profile saved"), device,
                    event.timestamp());
    } else if (const auto* changed = dynamic_cast<const DefaultProfileChangedEvent*>(&event)) {
        // Once the last profile is deleted there is no default at all; naming a "profile 1" would
        // point at a profile that does not exist.
        const QString message = changed->collection().profiles.isEmpty()
                                    ? QStringLiteral("No profiles are left, so there is no default profile.")
                                    : bridgeProfileNameAt(changed->collection(), changed->newDefault()) +
                                          QStringLiteral(" is now the default profile.");
        log_.record(message, UserEventLogSeverity::info, source, QStringLiteral("Default profile changed"),
                    device, event.timestamp());
    } else if (const auto* failed = dynamic_cast<const ProfileOperationFailedEvent*>(&event)) {
        // Matches the operation text of the failed event exactly, so rewording it at the publisher
        // would let failed loads into the log.
        if (failed->operation() == QLatin1String("load profile collection")) return;
        // The operation text, such as "set default profile", becomes the start of the message, and
        // the error is shortened for the detail.
        log_.record(humanizeUserEventIdentifier(failed->operation()) + QStringLiteral(" failed."),
                    UserEventLogSeverity::warning, source, QStringLiteral("Profile operation failed"),
                    compactUserEventReason(failed->error()), event.timestamp());
    }
}

}  // namespace zv
