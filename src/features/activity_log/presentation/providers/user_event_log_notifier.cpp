/*
 * Records activity entries by building a new list for each change and passing it to setState(),
 * rather than editing the current one.
 */
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"

namespace zv {

UserEventLogNotifier::UserEventLogNotifier(const Clock& clock, QObject* parent)
    : StateNotifier<UserEventLogState>(UserEventLogState{}, parent), clock_(clock) {}

void UserEventLogNotifier::record(const QString& message, UserEventLogSeverity severity,
                                  const QString& source, const QString& title, std::optional<QString> details,
                                  const std::optional<QDateTime>& timestamp) {
    const QDateTime at = timestamp.value_or(clock_.now());
    ++counter_;
    UserEventLogEntry entry;
    // Milliseconds times 1000, so the first part always ends in 000; the counter separates entries
    // of the same millisecond. Time 5 ms and counter 3 give "5000-3".
    entry.id = QString::number(at.toMSecsSinceEpoch() * 1000) + QLatin1Char('-') + QString::number(counter_);
    entry.timestamp = at;
    entry.severity = severity;
    entry.source = source;
    entry.title = title;
    entry.message = message;
    entry.details = std::move(details);

    UserEventLogState next;
    next.reserve(kMaxEntries);
    next.append(std::move(entry));
    const auto& prev = state();
    // With 80 entries present, the new one plus the first 79 are kept and the oldest drops out.
    for (int i = 0; i < prev.size() && next.size() < kMaxEntries; ++i) next.append(prev.at(i));
    setState(std::move(next));
}

void UserEventLogNotifier::clear() { setState(UserEventLogState{}); }

}  // namespace zv
