/*
 * Turns preview overlay events from the event bus into activity log entries. One subscription to
 * the base event type feeds onEvent(), which finds the concrete type by casting and picks a title,
 * a message and a severity. Failures are logged as warnings, the other handled events as info, and
 * an event of an unlisted type leaves no entry.
 */
#include "features/preview_overlay/presentation/providers/preview_overlay_user_event_log_bridge.h"

#include "core/di/core_providers.h"
#include "core/events/event_bus.h"
#include "features/activity_log/domain/utils/user_event_log_text_helpers.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/preview_overlay/domain/events/preview_overlay_events.h"

namespace zv {

PreviewOverlayUserEventLogBridge::PreviewOverlayUserEventLogBridge(ProviderContainer& container)
    : log_(container.read(userEventLogProvider)) {
    // Subscribing to the base type means a new event derived from it arrives here without another
    // subscription, but it needs its own branch in onEvent() to be logged.
    container.read(eventBusProvider)
        .on<PreviewOverlayEvent>(
            this, [this](const std::shared_ptr<const PreviewOverlayEvent>& e) { onEvent(*e); });
}

void PreviewOverlayUserEventLogBridge::onEvent(const PreviewOverlayEvent& event) {
    const auto info = UserEventLogSeverity::info;
    const auto warning = UserEventLogSeverity::warning;
    // Each entry carries the event's own timestamp, so the log shows when the event arose and not
    // when it was handled.
    auto record = [&](const QString& title, const QString& message, UserEventLogSeverity severity) {
        log_.record(message, severity, source, title, std::nullopt, event.timestamp());
    };
    if (const auto* grid = dynamic_cast<const PreviewGridEnabledChangedEvent*>(&event)) {
        if (grid->enabled()) {
            record(QStringLiteral("Grid overlay enabled"), QStringLiteral("Preview grid overlay is visible."),
                   info);
        } else {
            record(QStringLiteral("Grid overlay disabled"), QStringLiteral("Preview grid overlay is hidden."),
                   info);
        }
    } else if (const auto* type = dynamic_cast<const PreviewGridTypeChangedEvent*>(&event)) {
        record(QStringLiteral("Grid overlay changed"),
               QStringLiteral("Grid overlay set to ") + displayLabel(type->gridType()) + QStringLiteral("."),
               info);
    } else if (const auto* zoom = dynamic_cast<const PreviewZoomEnabledChangedEvent*>(&event)) {
        if (zoom->enabled()) {
            record(QStringLiteral("Preview zoom enabled"),
                   QStringLiteral("Preview zoom controls are active."), info);
        } else {
            // ZoomNotifier::setEnabled(false) restores the minimum scale before it publishes this
            // event, so the reset has already happened.
            record(QStringLiteral("Preview zoom disabled"), QStringLiteral("Preview zoom reset to 100%."),
                   info);
        }
    } else if (const auto* on = dynamic_cast<const ImuViewerActivatedEvent*>(&event)) {
        // The camera model is optional, and the shorter sentence is used when the event has none.
        record(QStringLiteral("IMU viewer enabled"),
               on->cameraModel()
                   ? QStringLiteral("IMU viewer is active for ") + *on->cameraModel() + QStringLiteral(".")
                   : QStringLiteral("IMU viewer is active."),
               info);
    } else if (const auto* failed = dynamic_cast<const ImuViewerActivationFailedEvent*>(&event)) {
        record(QStringLiteral("IMU viewer unavailable"), compactUserEventReason(failed->reason()), warning);
    } else if (dynamic_cast<const ImuViewerDeactivatedEvent*>(&event)) {
        record(QStringLiteral("IMU viewer disabled"), QStringLiteral("IMU viewer stopped."), info);
    } else if (dynamic_cast<const ImuOriginResetEvent*>(&event)) {
        // Published by live resets and by plain returns to the stored origin alike. During
        // activation it comes before the activated event, so this entry precedes "IMU viewer
        // enabled".
        record(QStringLiteral("IMU origin reset"), QStringLiteral("IMU origin was reset."), info);
    } else if (dynamic_cast<const ImuOriginResetFailedEvent*>(&event)) {
        // Always the fixed text, whatever the event carries.
        record(QStringLiteral("IMU origin reset failed"),
               compactUserEventReason(QStringLiteral("Failed to reset IMU")), warning);
    }
}

}  // namespace zv
