/*
 * Turns changes of the update run state into activity-log entries. The bridge listens to the
 * update notifier, hands the old and new state to a function that decides from these two alone,
 * and records what it returns, if anything. The rules look at transitions: a new message within
 * the same state adds no entry, but a new error text while failed does.
 */
#include "features/app_update/presentation/providers/app_update_user_event_log_bridge.h"

#include "features/activity_log/domain/utils/user_event_log_text_helpers.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/app_update/presentation/providers/app_update_notifier.h"

namespace zv {

std::optional<AppUpdateUserEventLogRecord> appUpdateUserEventLogRecord(
    const std::optional<AppUpdateEntity>& previous, const AppUpdateEntity& next) {
    // Without a previous state this is false for every value, so a first state of updating or
    // completed is recorded, while a first idle is no cancellation.
    const auto was = [&](AppUpdateState s) { return previous && previous->state == s; };
    if (next.state == AppUpdateState::updating && !was(AppUpdateState::updating)) {
        return AppUpdateUserEventLogRecord{QStringLiteral("App update started"),
                                           QStringLiteral("App update is running."),
                                           UserEventLogSeverity::info, next.message};
    }
    // Only a run left in checking or updating counts as cancelled; going back to idle from
    // completed or failed records nothing.
    if (next.state == AppUpdateState::idle &&
        (was(AppUpdateState::checking) || was(AppUpdateState::updating))) {
        return AppUpdateUserEventLogRecord{QStringLiteral("App update cancelled"),
                                           QStringLiteral("App update was cancelled."),
                                           UserEventLogSeverity::info, std::nullopt};
    }
    if (next.state == AppUpdateState::completed && !was(AppUpdateState::completed)) {
        return AppUpdateUserEventLogRecord{
            QStringLiteral("App update completed"),
            next.message.value_or(QStringLiteral("Updater launched successfully.")),
            UserEventLogSeverity::info, std::nullopt};
    }
    const std::optional<QString> previousError = previous ? previous->errorMessage : std::nullopt;
    // Failing with "timeout" and then changing only the message records one entry; a following "no
    // space" records a second. A failure without an error text records none.
    if (next.state == AppUpdateState::failed && next.errorMessage && next.errorMessage != previousError) {
        return AppUpdateUserEventLogRecord{
            QStringLiteral("App update failed"), QStringLiteral("App update did not complete."),
            UserEventLogSeverity::error, compactUserEventReason(next.errorMessage)};
    }
    return std::nullopt;
}

AppUpdateUserEventLogBridge::AppUpdateUserEventLogBridge(ProviderContainer& container)
    : log_(container.read(userEventLogProvider)) {
    container.read(appUpdateProvider)
        .listen(this, [this](const AppUpdateEntity& previous, const AppUpdateEntity& next) {
            const auto record = appUpdateUserEventLogRecord(previous, next);
            if (record)
                log_.record(record->message, record->severity, source, record->title, record->details);
        });
}

}  // namespace zv
