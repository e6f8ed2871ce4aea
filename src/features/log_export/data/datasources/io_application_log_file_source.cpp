/*
 * Finds the log files of one folder and sorts its matching entries into regular files and left-out
 * ones, each with its kind. listLogFolder does the work, and listLogFiles awaits it and passes on
 * only the files. The folder is asked for anew on each call, so an exception from logDirectory_
 * reaches whoever awaits the task.
 */
#include "features/log_export/data/datasources/io_application_log_file_source.h"

#include <algorithm>
#include <utility>

#include <QDir>
#include <QFileInfo>

#include "core/utils/file_utils.h"
#include "core/utils/regular_file.h"

namespace zv {

IoApplicationLogFileSource::IoApplicationLogFileSource(std::function<QString()> logDirectory)
    : logDirectory_(std::move(logDirectory)) {}

QCoro::Task<QList<ApplicationLogFile>> IoApplicationLogFileSource::listLogFiles() {
    auto listing = listLogFolder();
    ApplicationLogListing found = co_await std::move(listing);
    co_return found.files;
}

QCoro::Task<ApplicationLogListing> IoApplicationLogFileSource::listLogFolder() {
    const QString folder = logDirectory_();
    ApplicationLogListing listing;
    const QFileInfo folderInfo(folder);
    // A folder that does not exist yet gives an empty listing, whereas one that is there but
    // cannot be read is an error.
    if (!folderInfo.exists()) co_return listing;
    if (!folderInfo.isDir() || !folderInfo.isReadable())
        throw FileSystemException(QStringLiteral("Cannot list the log folder"), folder);
    const QDir dir(folder);
    // Hidden and System bring in dot files, FIFOs and broken links, which would otherwise be
    // missing from leftOut. Sorting waits until the two lists are built.
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.filePath();
        // A rotated "app.log.3" does not end in ".log"; the second test admits it.
        if (!path.endsWith(QStringLiteral(".log")) && !path.contains(QStringLiteral("app.log"))) continue;
        const QString name = path.split(QLatin1Char('/')).last();
        // Judged as it stands, a link as a link: only the folder's own files go into the archive.
        if (const auto kind = RegularFile::nonRegularKind(path, RegularFile::Links::refuse)) {
            listing.leftOut.append({name, *kind});
            continue;
        }
        // Gone since the folder was read.
        if (!entry.exists()) continue;
        listing.files.append({name, path});
    }
    // Compares by character code, so "B.log" comes before "a.log".
    std::sort(listing.files.begin(), listing.files.end(),
              [](const ApplicationLogFile& a, const ApplicationLogFile& b) { return a.name < b.name; });
    std::sort(listing.leftOut.begin(), listing.leftOut.end(),
              [](const LeftOutLogFile& a, const LeftOutLogFile& b) { return a.name < b.name; });
    co_return listing;
}

}  // namespace zv
