#include "features/firmware_management/domain/services/firmware_download_path_resolver.h"

#include <QDir>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/firmware_management/domain/services/firmware_update_file_resolver.h"

namespace zv {

FirmwareDownloadPathResolver::FirmwareDownloadPathResolver(Environment environment)
    : environment_(std::move(environment)) {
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
    if (!QDir().mkpath(folder))
        throw StateError(QStringLiteral("Cannot create the firmware folder: ") + folder);
    return QDir(folder).filePath(fileName);
}

int FirmwareDownloadPathResolver::removeLeftoverDownloads() const {
    const std::optional<QString> home = environment_("HOME");
    if (!home) return 0;
    return removeFirmwarePrivateFolderLeftovers(
        QDir(*home).filePath(QStringLiteral(".local/share/ZantriViewer/firmware")));
}

}  // namespace zv
