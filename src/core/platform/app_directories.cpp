/*
 * Finds the user's documents, downloads and home folders through QStandardPaths and the
 * environment. The fallback methods ask a resolver for a folder and take it when it is an existing
 * folder; a resolver that throws, answers nothing or names something else leads to the home folder
 * instead. The home lookup runs outside their try blocks, so its StateError reaches the caller.
 */
#include "core/platform/app_directories.h"

#include <QFileInfo>
#include <QStandardPaths>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"

namespace zv {

namespace {
const QString kDirectoriesTag = QStringLiteral("AppDirectories");

// writableLocation answers an empty string when it can determine no location, which becomes a
// StateError here. The folder it does name need not exist.
std::optional<QString> standardFolder(QStandardPaths::StandardLocation location, const char* what) {
    QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty()) throw StateError(QStringLiteral("No %1 folder is known").arg(QLatin1String(what)));
    return path;
}
}  // namespace

QString AppDirectories::homeDirectoryPath() {
    for (const char* name : {"HOME", "USERPROFILE"}) {
        const QByteArray value = qgetenv(name);
        // A variable set to nothing counts as unset, so an empty HOME still lets USERPROFILE be
        // tried.
        if (!value.isEmpty()) return QString::fromLocal8Bit(value);
    }
    throw StateError(QStringLiteral("HOME and USERPROFILE are both unavailable."));
}

std::optional<QString> AppDirectories::systemDocumentsFolder() {
    return standardFolder(QStandardPaths::DocumentsLocation, "documents");
}

std::optional<QString> AppDirectories::systemDownloadsFolder() {
    return standardFolder(QStandardPaths::DownloadLocation, "downloads");
}

QString AppDirectories::documentsWithFallback() { return documentsWithFallback(&systemDocumentsFolder); }

QString AppDirectories::documentsWithFallback(const FolderResolver& resolver) {
    try {
        // XDG names ~/Documents even where it was never made; a missing folder would make every save there
        // fail.
        if (auto folder = resolver(); folder && QFileInfo(*folder).isDir()) return *folder;
    } catch (...) {
        devLogWarning(QStringLiteral("Documents directory unavailable, falling back to home directory"),
                      kDirectoriesTag);
    }
    return homeDirectoryPath();
}

QString AppDirectories::downloadsWithFallback() { return downloadsWithFallback(&systemDownloadsFolder); }

QString AppDirectories::downloadsWithFallback(const FolderResolver& resolver) {
    try {
        // A missing folder, or a path that is a file, falls through to the home folder without a
        // log line.
        if (auto folder = resolver(); folder && QFileInfo(*folder).isDir()) return *folder;
    } catch (...) {
        devLogWarning(QStringLiteral("Downloads directory unavailable, falling back to home directory"),
                      kDirectoriesTag,
                      LogData{{QStringLiteral("error"), errorText(std::current_exception())}});
    }
    return homeDirectoryPath();
}

}  // namespace zv
