/*
 * Listens for firmware management events and writes an activity log entry for each started, failed
 * or succeeded update. The constructor subscribes, and record then sorts the events by their
 * dynamic type. A success whose USB bridge reset failed is logged as a warning instead of plain
 * information. Entries carry the event's own timestamp, not the time of logging.
 */
#include "features/firmware_management/presentation/providers/firmware_management_user_event_log_bridge.h"

#include "core/di/core_providers.h"
#include "features/activity_log/domain/utils/user_event_log_text_helpers.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/firmware_management/domain/events/firmware_management_events.h"

namespace zv {

FirmwareManagementUserEventLogBridge::FirmwareManagementUserEventLogBridge(ProviderContainer& container)
    : log_(container.read(userEventLogProvider)) {
    // The handler reaches the bridge through this, so it must not be called once the bridge is
    // destroyed.
    container.read(eventBusProvider)
        .on<FirmwareManagementEvent>(
            this, [this](const std::shared_ptr<const FirmwareManagementEvent>& e) { record(*e); });
}

void FirmwareManagementUserEventLogBridge::record(const FirmwareManagementEvent& event) {
    const QString kind = event.kind() == FirmwareKind::uvc ? QStringLiteral("UVC") : QStringLiteral("Sensor");
    // A simulated flash must never read as a written version.
    const QString mark = event.isTestMode() ? QStringLiteral(" (test mode)") : QString();
    const QString target = event.targetLabel();
    // The mark follows the full stop: camera "Cam" with target label "X 1.2" in test mode reads
    // "Cam could not update to X 1.2. (test mode)".
    if (const auto* failed = dynamic_cast<const FirmwareUpdateFailedEvent*>(&event)) {
        log_.record(
            event.cameraName() + QStringLiteral(" could not update to ") + target + QLatin1Char('.') + mark,
            UserEventLogSeverity::error, source, kind + QStringLiteral(" firmware update failed"),
            compactUserEventReason(failed->error()), event.timestamp());
        return;
    }
    if (const auto* succeeded = dynamic_cast<const FirmwareUpdateSucceededEvent*>(&event)) {
        // A non-empty reset failure is the only thing that separates this case from a full
        // success, so it is tested before the success entry is written.
        if (!succeeded->uvcResetFailure().isEmpty()) {
            // Written but not started: no success to record, and the log says how to finish it.
            log_.record(event.cameraName() + QStringLiteral(": ") + target +
                            QStringLiteral(" was written, but the USB bridge reset after it failed. Unplug "
                                           "the camera and plug it in again to start it.") +
                            mark,
                        UserEventLogSeverity::warning, source,
                        kind + QStringLiteral(" firmware written, reset failed"),
                        compactUserEventReason(succeeded->uvcResetFailure()), event.timestamp());
            return;
        }
        log_.record(event.cameraName() + QStringLiteral(" updated to ") + target + QLatin1Char('.') + mark,
                    UserEventLogSeverity::info, source, kind + QStringLiteral(" firmware update completed"),
                    std::nullopt, event.timestamp());
        return;
    }
    // This is the last type handled; an event of another type passes through and leaves no entry.
    if (dynamic_cast<const FirmwareUpdateStartedEvent*>(&event)) {
        log_.record(
            event.cameraName() + QStringLiteral(" started updating to ") + target + QLatin1Char('.') + mark,
            UserEventLogSeverity::info, source, kind + QStringLiteral(" firmware update started"),
            std::nullopt, event.timestamp());
    }
}

}  // namespace zv
