/*
 * Maps each activity-log severity to the colour and the glyph name that present it.
 */
#include "features/activity_log/domain/entities/user_event_log_entry.h"

namespace zv {

QColor userEventLogSeverityColor(UserEventLogSeverity severity) {
    switch (severity) {
        case UserEventLogSeverity::info:
            return Qt::white;
        case UserEventLogSeverity::warning:
            return QColor(0xF5, 0x63, 0x23);
        case UserEventLogSeverity::error:
            return QColor(0xB3, 0x29, 0x22);
    }
    // Reached only by a value outside the enumerators, which is shown like info. Without a default
    // label, compilers can warn when a new severity is not handled above.
    return Qt::white;
}

QString userEventLogSeverityIcon(UserEventLogSeverity severity) {
    switch (severity) {
        case UserEventLogSeverity::info:
            return QStringLiteral("info_outline");
        case UserEventLogSeverity::warning:
            return QStringLiteral("warning_rounded");
        case UserEventLogSeverity::error:
            return QStringLiteral("error_outline");
    }
    return QStringLiteral("info_outline");
}

}  // namespace zv
