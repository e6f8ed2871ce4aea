#pragma once

#include <functional>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "features/log_export/domain/entities/application_log_file.h"

namespace zv {

class AppLogger;
class ApplicationLogArchiveWriter;
class ApplicationLogFileSource;
class Clock;

// Proposes where the log archive goes and writes it there.
class ExportApplicationLogsUseCase {
public:
    // documentsFolder gives the documents folder (the home folder when there is none) or throws;
    // the logger is flushed and its rotation held while the files are read. All borrowed, and all
    // outlive the use case.
    ExportApplicationLogsUseCase(ApplicationLogFileSource& source, std::function<QString()> documentsFolder,
                                 const Clock& clock, AppLogger& logger, ApplicationLogArchiveWriter& writer);

    // The documents folder, "ZantriViewer_logs_<local time to the second, '-' for ':'>.zip", the
    // log files, listed after the logger's queue was written, the folder they were listed in and
    // what was left out of them.
    QCoro::Task<ApplicationLogExportDefaults> loadDefaults();
    // Writes the archive of logFiles, in their order, into the folder (created when missing) and
    // answers its full path. The file name gets ".zip" unless it ends with it; a name that is not
    // a plain file name is refused. What the listing left out is named in a warning of the log.
    // Runs on the logger's thread.
    QCoro::Task<QString> exportLogs(QString directoryPath, QString fileName,
                                    QList<ApplicationLogFile> logFiles, QList<LeftOutLogFile> leftOut = {});
    // Stops an export in progress; its worker has ended when this returns.
    void cancelExport();

    // fileName trimmed, with ".zip" appended unless it ends with ".zip" (case matters).
    static QString archiveFileName(const QString& fileName);
    // The entry name of a log file: its bare name with every "\" turned into "_".
    static QString entryName(const ApplicationLogFile& file);
    // "Left out, as they are no regular files: app.log.2 (a named pipe (FIFO)), old.log (a symbolic
    // link)"; empty when nothing was left out.
    static QString leftOutText(const QList<LeftOutLogFile>& leftOut);

private:
    ApplicationLogFileSource& source_;
    std::function<QString()> documentsFolder_;
    const Clock& clock_;
    AppLogger& logger_;
    ApplicationLogArchiveWriter& writer_;
};

}  // namespace zv
