/*
 * Joins parts into bracketed text for log entries, with a comma and a space between them. An empty
 * list gives "[]" and an empty record "{}"; keys and values go in as they are, without quoting.
 */
#include "features/simulation/grid/domain/utils/simulation_log_text.h"

#include <QStringList>

namespace zv {

QString simulationLogIndexes(const QList<int>& slotIndexes) {
    QStringList entries;
    for (const int index : slotIndexes) entries << QString::number(index);
    return simulationLogList(entries);
}

QString simulationLogRecord(const QList<std::pair<QString, QString>>& fields) {
    QStringList pairs;
    for (const auto& [key, value] : fields) pairs << key + QStringLiteral(": ") + value;
    return QLatin1Char('{') + pairs.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString simulationLogList(const QStringList& entries) {
    return QLatin1Char('[') + entries.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace zv
