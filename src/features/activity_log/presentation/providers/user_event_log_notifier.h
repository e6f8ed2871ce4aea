#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "core/async/clock.h"
#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "features/activity_log/domain/entities/user_event_log_entry.h"

namespace zv {

using UserEventLogState = QList<UserEventLogEntry>;

// The activity log: at most 80 entries, newest first, in memory for the run.
class UserEventLogNotifier : public StateNotifier<UserEventLogState> {
public:
    static constexpr int kMaxEntries = 80;

    // clock gives the time of entries recorded without a timestamp (local time).
    explicit UserEventLogNotifier(const Clock& clock = SystemClock::instance(), QObject* parent = nullptr);

    void record(const QString& message, UserEventLogSeverity severity, const QString& source,
                const QString& title, std::optional<QString> details = std::nullopt,
                const std::optional<QDateTime>& timestamp = std::nullopt);
    // Empties the list; ids keep counting.
    void clear();

    const UserEventLogState& entries() const { return state(); }

private:
    const Clock& clock_;
    quint64 counter_ = 0;
};

inline const Provider<UserEventLogNotifier> userEventLogProvider{
    [](ProviderContainer&) { return std::make_unique<UserEventLogNotifier>(); }, "userEventLogProvider"};

}  // namespace zv
