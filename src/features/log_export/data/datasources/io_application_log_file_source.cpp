#include "features/log_export/data/datasources/io_application_log_file_source.h"

#include <algorithm>
#include <utility>

#include <QDir>
#include <QFileInfo>

#include "core/utils/file_utils.h"

namespace zv {

IoApplicationLogFileSource::IoApplicationLogFileSource(std::function<QString()> logDirectory)
    : logDirectory_(std::move(logDirectory)) {}

QCoro::Task<QList<ApplicationLogFile>> IoApplicationLogFileSource::listLogFiles() {
    const QString folder = logDirectory_();
    QList<ApplicationLogFile> files;
    const QFileInfo folderInfo(folder);
    if (!folderInfo.exists()) co_return files;
    if (!folderInfo.isDir() || !folderInfo.isReadable())
        throw FileSystemException(QStringLiteral("Cannot list the log folder"), folder);
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || !entry.isFile()) continue;
        const QString path = entry.filePath();
        if (!path.endsWith(QStringLiteral(".log")) && !path.contains(QStringLiteral("app.log"))) continue;
        files.append({path.split(QLatin1Char('/')).last(), path});
    }
    std::sort(files.begin(), files.end(),
              [](const ApplicationLogFile& a, const ApplicationLogFile& b) { return a.name < b.name; });
    co_return files;
}

}  // namespace zv
