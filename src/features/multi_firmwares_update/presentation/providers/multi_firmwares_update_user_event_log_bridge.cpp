#include "features/multi_firmwares_update/presentation/providers/multi_firmwares_update_user_event_log_bridge.h"

#include "core/di/core_providers.h"
#include "core/events/event_bus.h"
#include "features/activity_log/domain/utils/user_event_log_text_helpers.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/multi_firmwares_update/domain/events/multi_firmware_activity_events.h"
#include "features/multi_firmwares_update/presentation/state/multi_firmwares_update_state.h"

namespace zv {

namespace {
QString multiFwTestModeMark(bool isTestMode) {
    return isTestMode ? multi_firmware_texts::kTestModeSuffix : QString();
}
}  // namespace

MultiFirmwaresUpdateUserEventLogBridge::MultiFirmwaresUpdateUserEventLogBridge(ProviderContainer& container)
    : log_(container.read(userEventLogProvider)) {
    container.read(eventBusProvider)
        .on<MultiFirmwareActivityEvent>(
            this, [this](const std::shared_ptr<const MultiFirmwareActivityEvent>& e) { record(*e); });
}

QString MultiFirmwaresUpdateUserEventLogBridge::taskCountLabel(int count) {
    return QString::number(count) + QStringLiteral(" firmware task") +
           (count == 1 ? QString() : QStringLiteral("s"));
}

QString MultiFirmwaresUpdateUserEventLogBridge::cameraCountLabel(int count) {
    return QString::number(count) + QStringLiteral(" camera") +
           (count == 1 ? QString() : QStringLiteral("s"));
}

void MultiFirmwaresUpdateUserEventLogBridge::record(const MultiFirmwareActivityEvent& event) {
    if (const auto* started = dynamic_cast<const MultiFirmwareActivityStartedEvent*>(&event)) {
        log_.record(QStringLiteral("Updating ") + taskCountLabel(started->taskCount) +
                        QStringLiteral(" on ") + cameraCountLabel(started->cameraCount) + QLatin1Char('.') +
                        multiFwTestModeMark(started->isTestMode),
                    UserEventLogSeverity::info, source, QStringLiteral("Firmware batch update started"),
                    std::nullopt, event.timestamp());
        return;
    }
    if (const auto* completed = dynamic_cast<const MultiFirmwareActivityCompletedEvent*>(&event)) {
        if (completed->failedStepCount > 0) {
            // Every image was written, but not every camera took it up: no full success to record.
            const int n = completed->failedStepCount;
            log_.record(taskCountLabel(completed->taskCount) + QStringLiteral(" completed on ") +
                            cameraCountLabel(completed->cameraCount) + QStringLiteral(", ") +
                            QString::number(n) +
                            (n == 1 ? QStringLiteral(" step") : QStringLiteral(" steps")) +
                            QStringLiteral(" failed.") + multiFwTestModeMark(completed->isTestMode),
                        UserEventLogSeverity::warning, source,
                        QStringLiteral("Firmware batch update completed with failed steps"),
                        compactUserEventReason(completed->failedStepReason), event.timestamp());
            return;
        }
        log_.record(taskCountLabel(completed->taskCount) + QStringLiteral(" completed on ") +
                        cameraCountLabel(completed->cameraCount) + QLatin1Char('.') +
                        multiFwTestModeMark(completed->isTestMode),
                    UserEventLogSeverity::info, source, QStringLiteral("Firmware batch update completed"),
                    std::nullopt, event.timestamp());
        return;
    }
    if (const auto* failed = dynamic_cast<const MultiFirmwareActivityFailedEvent*>(&event)) {
        log_.record(QString::number(failed->completedTaskCount) + QStringLiteral(" of ") +
                        taskCountLabel(failed->taskCount) + QStringLiteral(" completed.") +
                        multiFwTestModeMark(failed->isTestMode),
                    UserEventLogSeverity::error, source, QStringLiteral("Firmware batch update failed"),
                    compactUserEventReason(failed->reason), event.timestamp());
        return;
    }
    if (const auto* rejected = dynamic_cast<const MultiFirmwareActivityRejectedEvent*>(&event)) {
        log_.record(QStringLiteral("The selected firmware batch could not start."),
                    UserEventLogSeverity::warning, source,
                    QStringLiteral("Firmware batch update not started"),
                    compactUserEventReason(rejected->reason), event.timestamp());
    }
}

}  // namespace zv
