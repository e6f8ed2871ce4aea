/*
 * Prepares and runs the export of the application's logs to a ZIP archive. loadDefaults gathers
 * what the dialog proposes; exportLogs then takes the folder, name and lists from its caller,
 * checks them and hands a request to the writer. Both flush the logger before the files are listed
 * or read, so that queued entries are on hand. The file lists are not read again in exportLogs.
 */
#include "features/log_export/domain/usecases/export_application_logs_use_case.h"

#include <utility>

#include "core/async/clock.h"
#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/log_export/domain/exceptions/archive_name_refused.h"
#include "features/log_export/domain/services/application_log_archive_writer.h"
#include "features/log_export/domain/services/application_log_file_source.h"

namespace zv {

// The source, clock, logger and writer are passed by reference and stay owned elsewhere;
// documentsFolder is called on each loadDefaults.
ExportApplicationLogsUseCase::ExportApplicationLogsUseCase(ApplicationLogFileSource& source,
                                                           std::function<QString()> documentsFolder,
                                                           const Clock& clock, AppLogger& logger,
                                                           ApplicationLogArchiveWriter& writer)
    : source_(source),
      documentsFolder_(std::move(documentsFolder)),
      clock_(clock),
      logger_(logger),
      writer_(writer) {}

// The suffix test is case-sensitive: "logs" becomes "logs.zip" and "logs.ZIP" becomes
// "logs.ZIP.zip". A blank name would give ".zip", so exportLogs refuses it beforehand.
QString ExportApplicationLogsUseCase::archiveFileName(const QString& fileName) {
    const QString name = fileName.trimmed();
    return name.endsWith(QStringLiteral(".zip")) ? name : name + QStringLiteral(".zip");
}

QString ExportApplicationLogsUseCase::entryName(const ApplicationLogFile& file) {
    QString name = file.name.split(QLatin1Char('/')).last();
    // Some ZIP tools take a backslash for a folder separator, so "a\b.log" is stored as "a_b.log".
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return name;
}

// Gives an empty string for an empty list, otherwise a sentence with entries such as "app.log.2 (a
// symbolic link)".
QString ExportApplicationLogsUseCase::leftOutText(const QList<LeftOutLogFile>& leftOut) {
    if (leftOut.isEmpty()) return {};
    QStringList names;
    for (const LeftOutLogFile& file : leftOut)
        names << file.name + QStringLiteral(" (") + file.kind + QLatin1Char(')');
    return QStringLiteral("Left out, as they are no regular files: ") + names.join(QStringLiteral(", "));
}

QCoro::Task<ApplicationLogExportDefaults> ExportApplicationLogsUseCase::loadDefaults() {
    const QString directory = documentsFolder_();
    // The first 19 characters are yyyy-MM-ddTHH:mm:ss, which cuts off any zone suffix. Colons are
    // not allowed in file names on some systems, so 14:05:09 becomes 14-05-09.
    QString stamp = clock_.now().toString(Qt::ISODate).left(19);
    stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
    const QString fileName = QStringLiteral("ZantriViewer_logs_") + stamp + QStringLiteral(".zip");
    // A run's first entries may still be queued, before app.log even exists.
    logger_.flushNow();
    auto listing = source_.listLogFolder();
    ApplicationLogListing found = co_await std::move(listing);
    co_return ApplicationLogExportDefaults{directory, fileName, std::move(found.files),
                                           source_.logDirectoryPath(), std::move(found.leftOut)};
}

// Takes its arguments by value, as the coroutine still uses them after waiting for the writer.
QCoro::Task<QString> ExportApplicationLogsUseCase::exportLogs(QString directoryPath, QString fileName,
                                                              QList<ApplicationLogFile> logFiles,
                                                              QList<LeftOutLogFile> leftOut) {
    if (logFiles.isEmpty()) throw StateError(QStringLiteral("No log files found to export."));
    const QString folder = directoryPath.trimmed();
    const QString trimmedName = fileName.trimmed();
    if (folder.isEmpty() || trimmedName.isEmpty())
        throw ArgumentError(QStringLiteral("Export location and file name are required."));
    // The name stays inside the chosen folder.
    if (trimmedName.contains(QLatin1Char('/')))
        throw ArchiveNameRefused(QStringLiteral(
            "The file name cannot contain \"/\". Type only the archive's name, such as \"logs.zip\", and "
            "choose its folder under Location."));
    // Tested on the typed name, because the added suffix would hide it: "." would turn into
    // "..zip".
    if (trimmedName == QStringLiteral(".") || trimmedName == QStringLiteral(".."))
        throw ArchiveNameRefused(QStringLiteral(
            "\".\" and \"..\" name folders, not files. Type the archive's name, such as \"logs.zip\"."));
    const QString target = folder + QLatin1Char('/') + archiveFileName(trimmedName);

    ApplicationLogArchiveRequest request;
    request.folder = folder;
    request.target = target;
    request.modified = clock_.now();
    for (const ApplicationLogFile& file : logFiles) request.entries.append({entryName(file), file.path});
    // The newest entries go in, and no file changes its name while the files are read.
    logger_.flushNow();
    // The hold travels inside the request, so the writer can end it once the files are read,
    // without waiting for the archive to be finished.
    request.rotationHold.emplace(logger_.holdRotation());
    auto writing = writer_.write(std::move(request));
    // A failed or cancelled write throws here, so the messages below and the returned path stand
    // for a finished archive.
    co_await std::move(writing);

    if (!leftOut.isEmpty()) {
        devLogWarning(leftOutText(leftOut) + QStringLiteral("; they are not in the archive"),
                      QStringLiteral("Diagnostics"), LogData{{QStringLiteral("outputPath"), target}});
    }
    devLogInfo(QStringLiteral("Exported ") + QString::number(logFiles.size()) +
                   QStringLiteral(" application log files."),
               QStringLiteral("Diagnostics"), LogData{{QStringLiteral("outputPath"), target}});
    co_return target;
}

// Blocks until the writer's worker has ended. With no export running it has no effect on the next
// one, which gets a fresh cancel flag.
void ExportApplicationLogsUseCase::cancelExport() { writer_.cancel(); }

}  // namespace zv
