/*
 * Works out the firmware folder under HOME, creates it on demand and clears out leftovers. Only
 * asking for a file path creates the folder; asking for the directory just builds the text. When
 * creation fails, whyNoFolder walks the path from the root to find a reason for the error message.
 */
#include "features/firmware_management/domain/services/firmware_download_path_resolver.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "core/utils/regular_file.h"
#include "features/firmware_management/domain/services/firmware_update_file_resolver.h"

namespace zv {

FirmwareDownloadPathResolver::FirmwareDownloadPathResolver(Environment environment)
    : environment_(std::move(environment)) {
    // An empty std::function would throw when called, so the real process environment takes its
    // place.
    if (!environment_) {
        environment_ = [](const char* name) -> std::optional<QString> {
            if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
            return qEnvironmentVariable(name);
        };
    }
}

QString FirmwareDownloadPathResolver::getDownloadDirectoryPath() const {
    const std::optional<QString> home = environment_("HOME");
    if (!home) throw StateError(QStringLiteral("HOME environment variable not found."));
    const QString path = QDir(*home).filePath(QStringLiteral(".local/share/ZantriViewer/firmware"));
    devLogInfo(QStringLiteral("Firmware download directory resolved"), QStringLiteral("FirmwareManagement"),
               LogData{{QStringLiteral("path"), path}});
    return path;
}

QString FirmwareDownloadPathResolver::getFirmwareFilePath(const QString& fileName) const {
    const QString folder = getDownloadDirectoryPath();
    // mkpath also succeeds when the folder already exists, so repeated calls are fine.
    if (!QDir().mkpath(folder)) {
        throw StateError(QStringLiteral("Cannot create the firmware folder: ") + folder +
                         QStringLiteral(": ") + whyNoFolder(folder));
    }
    return QDir(folder).filePath(fileName);
}

QString FirmwareDownloadPathResolver::whyNoFolder(const QString& folder) {
    // The folder and each of its parents in turn, from the top: the first one that is there but is
    // no folder (nor a link to one) is what stands in the way.
    const QString clean =
        QDir::cleanPath(QDir::isAbsolutePath(folder) ? folder : QDir::current().filePath(folder));
    // The root itself yields no part; each step below puts the slash back, so "/home/u" is checked
    // as "/home" and then "/home/u".
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    for (const QString& part : parts) {
        path += QLatin1Char('/') + part;
        // Only the last step equals the whole path, so a parent in the way is named by its path
        // and the folder itself is "it".
        const QString who = path == clean ? QStringLiteral("it") : path;
        const auto blocked = [&](const QString& kind) {
            return who + QStringLiteral(" is ") + kind + QStringLiteral(", not a folder");
        };
        const QByteArray native = QFile::encodeName(path);
        struct stat info {};
        if (::stat(native.constData(), &info) == 0) {
            // stat follows links, so a link to a folder passes as a folder.
            if (S_ISDIR(info.st_mode)) continue;
            return blocked(S_ISREG(info.st_mode) ? QStringLiteral("a file") : fileKindText(info.st_mode));
        }
        // Kept at once, because the lstat below can overwrite errno.
        const int cause = errno;
        if (cause == ELOOP) return blocked(symbolicLinkLoopText());
        struct stat entry {};
        // stat finds nothing but lstat finds a link: its target is missing. Without this check the
        // mkdir below would only report that the entry exists.
        if (cause == ENOENT && ::lstat(native.constData(), &entry) == 0 && S_ISLNK(entry.st_mode))
            return blocked(QStringLiteral("a link to nothing"));
        if (cause != ENOENT) return QString::fromLocal8Bit(std::strerror(cause));
        // Missing: creating it tells why it cannot be.
        if (::mkdir(native.constData(), 0777) != 0) return QString::fromLocal8Bit(std::strerror(errno));
    }
    return QStringLiteral("the system refused it");
}

int FirmwareDownloadPathResolver::removeLeftoverDownloads() const {
    const std::optional<QString> home = environment_("HOME");
    // Unlike getDownloadDirectoryPath, a missing HOME is no error here, as there is nothing to
    // clean. The path is spelled out in both methods and must stay the same in both.
    if (!home) return 0;
    return removeFirmwarePrivateFolderLeftovers(
        QDir(*home).filePath(QStringLiteral(".local/share/ZantriViewer/firmware")));
}

}  // namespace zv
