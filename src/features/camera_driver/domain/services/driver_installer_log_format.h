#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "features/camera_driver/domain/entities/driver_installer_log_entry.h"
#include "features/camera_driver/domain/entities/online_driver_family.h"

namespace zv {

// "[info] <message>" or "[error] <message>": the live log's line and the file's, after its stamp.
QString formatDriverInstallerLogEntry(const DriverInstallerLogEntry& entry);

// Local time, "2026-03-05T14:07:09.123", with ".123456" when the microseconds are not zero.
QString driverInstallerLogTimestampText(DriverInstallerLogTime time);

// The exported file: title, "Exported at: …", an empty line, one stamped line per entry, ending with
// a line feed.
QString driverInstallerLogFileText(const QString& logTitle, DriverInstallerLogTime exportedAt,
                                   const QList<DriverInstallerLogEntry>& entries);

// The entries an export writes: first what a support engineer needs to know (board, model, camera
// module, driver release, package SHA-256) and, when the live log dropped lines, "<N> earlier lines
// were not kept.", each an [info] entry the application makes with the clock; then the log's own.
QList<DriverInstallerLogEntry> driverInstallerLogExportEntries(const QList<DriverInstallerLogEntry>& entries,
                                                               int droppedLines,
                                                               const QStringList& supportFacts,
                                                               const DriverInstallerLogClock& clock);

// <folder>/<prefix>_<yyyy-MM-ddTHH-mm-ss>.log; the folder is taken as the picker gave it.
QString driverInstallerLogFilePath(const QString& folder, const QString& prefix,
                                   DriverInstallerLogTime exportedAt);

// "<family segment>_online_driver_installer"
QString driverInstallerLogFilePrefix(OnlineDriverFamily family);

}  // namespace zv
