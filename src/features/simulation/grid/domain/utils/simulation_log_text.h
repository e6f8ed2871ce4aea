#pragma once

#include <utility>

#include <QList>
#include <QString>
#include <QStringList>

namespace zv {

// Lists in a log entry's data, written out: the logger writes a value's text form, which a list
// has none of. "[0, 3]"
QString simulationLogIndexes(const QList<int>& slotIndexes);

// One entry of a list of records: "{slotIndex: 0, status: ready}", fields in the order given.
QString simulationLogRecord(const QList<std::pair<QString, QString>>& fields);

// "[{...}, {...}]"
QString simulationLogList(const QStringList& entries);

}  // namespace zv
