/*
 * Turns installer log entries into display lines, the text of an exported file and that file's
 * path. For an export, one function puts support facts and a note on dropped lines ahead of the
 * log's entries, and another renders such a list under a title. All stamps go through one
 * formatter, so lines, header and file name agree. No state is kept: times come from the caller or
 * the clock passed in.
 */
#include "features/camera_driver/domain/services/driver_installer_log_format.h"

#include <QDateTime>

namespace zv {

QString formatDriverInstallerLogEntry(const DriverInstallerLogEntry& entry) {
    const QString level =
        entry.stream == DriverInstallerLogStream::stderr ? QStringLiteral("error") : QStringLiteral("info");
    return u'[' + level + QStringLiteral("] ") + entry.message;
}

QString driverInstallerLogTimestampText(DriverInstallerLogTime time) {
    const qint64 micros = time.time_since_epoch().count();
    // Floor division, so a time before the epoch still splits into a valid millisecond and rest.
    qint64 millis = micros / 1000;
    // C++ division rounds toward zero, so -1 microsecond gives millis 0 and rest -1; the
    // correction below makes that -1 and 999.
    qint64 rest = micros % 1000;
    if (rest < 0) {
        rest += 1000;
        millis -= 1;
    }
    QString text = QDateTime::fromMSecsSinceEpoch(millis).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Padded to three digits: a rest of 7 turns ".123" into ".123007", where an unpadded 7 would
    // read as ".1237".
    if (rest != 0) text += QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
    return text;
}

QString driverInstallerLogFileText(const QString& logTitle, DriverInstallerLogTime exportedAt,
                                   const QList<DriverInstallerLogEntry>& entries) {
    QString text = logTitle + u'\n' + QStringLiteral("Exported at: ") +
                   driverInstallerLogTimestampText(exportedAt) + QStringLiteral("\n\n");
    for (const DriverInstallerLogEntry& entry : entries) {
        text += driverInstallerLogTimestampText(entry.timestamp) + u' ' +
                formatDriverInstallerLogEntry(entry) + u'\n';
    }
    return text;
}

QList<DriverInstallerLogEntry> driverInstallerLogExportEntries(const QList<DriverInstallerLogEntry>& entries,
                                                               int droppedLines,
                                                               const QStringList& supportFacts,
                                                               const DriverInstallerLogClock& clock) {
    QList<DriverInstallerLogEntry> out;
    // The extra one leaves room for the note on dropped lines.
    out.reserve(supportFacts.size() + 1 + entries.size());
    for (const QString& fact : supportFacts) out << driverInstallerStdoutEntry(fact, clock);
    // A cut log is never passed off as the full one.
    if (droppedLines > 0)
        out << driverInstallerStdoutEntry(
            QString::number(droppedLines) + QStringLiteral(" earlier lines were not kept."), clock);
    out << entries;
    return out;
}

QString driverInstallerLogFilePath(const QString& folder, const QString& prefix,
                                   DriverInstallerLogTime exportedAt) {
    // The first 19 characters end at the seconds, and colons, which Windows forbids in file names,
    // become hyphens: "2026-03-05T14:07:09.123" gives "2026-03-05T14-07-09". Two exports within
    // one second therefore get the same path.
    const QString stamp = driverInstallerLogTimestampText(exportedAt).left(19).replace(u':', u'-');
    return folder + u'/' + prefix + u'_' + stamp + QStringLiteral(".log");
}

QString driverInstallerLogFilePrefix(OnlineDriverFamily family) {
    return onlineDriverFamilyCatalogPathSegment(family) + QStringLiteral("_online_driver_installer");
}

}  // namespace zv
