#pragma once

#include <optional>

#include <QList>
#include <QObject>
#include <QString>

#include "core/di/provider_container.h"
#include "features/activity_log/domain/entities/user_event_log_entry.h"

namespace zv {

class UserEventLogNotifier;
struct BralixState;

// One activity-log line derived from a change of the Bralix state.
struct BralixUserEventLogRecord {
    UserEventLogSeverity severity = UserEventLogSeverity::info;
    QString title;
    QString message;
    std::optional<QString> details;

    friend bool operator==(const BralixUserEventLogRecord&, const BralixUserEventLogRecord&) = default;
};

// What one replacement of the Bralix state tells the user, in order: a manual discovery ending, the
// selected camera becoming ready, then per camera known before: stream start or stop, format,
// codec and AI model messages.
QList<BralixUserEventLogRecord> bralixUserEventLogRecords(const BralixState& previous,
                                                          const BralixState& next);

// Bralix cameras have no domain events: this watches the Bralix state and records what changed.
class BralixUserEventLogBridge : public QObject {
    Q_OBJECT
public:
    explicit BralixUserEventLogBridge(ProviderContainer& container);

    static inline const QString source = QStringLiteral("Bralix");

private:
    UserEventLogNotifier& log_;
};

// shared: the activity log's bridge registry still reads every bridge as shared.
inline const Provider<BralixUserEventLogBridge> bralixUserEventLogBridgeProvider{
    [](ProviderContainer& c) { return std::make_shared<BralixUserEventLogBridge>(c); },
    "bralixUserEventLogBridgeProvider"};

}  // namespace zv
