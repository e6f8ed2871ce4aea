#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include "core/di/provider_container.h"
#include "features/activity_log/domain/entities/user_event_log_entry.h"
#include "features/app_update/domain/entities/app_update_entity.h"

namespace zv {

class UserEventLogNotifier;

// One activity-log entry as the bridge records it.
struct AppUpdateUserEventLogRecord {
    QString title;
    QString message;
    UserEventLogSeverity severity = UserEventLogSeverity::info;
    std::optional<QString> details;

    friend bool operator==(const AppUpdateUserEventLogRecord&, const AppUpdateUserEventLogRecord&) = default;
};

// The entry a change of the update run state records, by the first rule that matches (started,
// cancelled, completed, failed with a new error); none for any other change.
std::optional<AppUpdateUserEventLogRecord> appUpdateUserEventLogRecord(
    const std::optional<AppUpdateEntity>& previous, const AppUpdateEntity& next);

// Records changes of the update run state (appUpdateProvider) in the activity log while it exists.
class AppUpdateUserEventLogBridge : public QObject {
public:
    explicit AppUpdateUserEventLogBridge(ProviderContainer& container);

    static inline const QString source = QStringLiteral("App Update");

private:
    UserEventLogNotifier& log_;
};

// shared: the application-wide bridge holds each feature's bridge while it lives
inline const Provider<AppUpdateUserEventLogBridge> appUpdateUserEventLogBridgeProvider{
    [](ProviderContainer& c) { return std::make_shared<AppUpdateUserEventLogBridge>(c); },
    "appUpdateUserEventLogBridgeProvider"};

}  // namespace zv
