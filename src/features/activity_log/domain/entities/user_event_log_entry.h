#pragma once

#include <optional>

#include <QColor>
#include <QDateTime>
#include <QString>

namespace zv {

enum class UserEventLogSeverity { info, warning, error };

// One line of the activity log. Immutable value.
struct UserEventLogEntry {
    QString id;  // "<microseconds since the epoch>-<counter>", unique within the run
    QDateTime timestamp;
    UserEventLogSeverity severity = UserEventLogSeverity::info;
    QString source;
    QString title;
    QString message;
    std::optional<QString> details;

    bool operator==(const UserEventLogEntry&) const = default;
};

// White, orange #F56323, red #B32922.
QColor userEventLogSeverityColor(UserEventLogSeverity severity);
// The glyph drawn for a severity.
QString userEventLogSeverityIcon(UserEventLogSeverity severity);

}  // namespace zv
