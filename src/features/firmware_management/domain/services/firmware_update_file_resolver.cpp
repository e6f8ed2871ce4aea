#include "features/firmware_management/domain/services/firmware_update_file_resolver.h"

#include <filesystem>
#include <system_error>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/firmware_management/data/services/firmware_download_rules.h"

namespace zv {

FirmwareResolvedFile::FirmwareResolvedFile(QString path) : path_(path), finalPath_(std::move(path)) {}

FirmwareResolvedFile::FirmwareResolvedFile(QString path, QString finalPath,
                                           std::unique_ptr<QTemporaryDir> privateFolder)
    : path_(std::move(path)), finalPath_(std::move(finalPath)), privateFolder_(std::move(privateFolder)) {}

FirmwareResolvedFile::~FirmwareResolvedFile() { keep(); }

void FirmwareResolvedFile::keep() {
    if (!privateFolder_) return;
    // rename(2) replaces an older file of the name in one step.
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(path_).toStdString(),
                            QFile::encodeName(finalPath_).toStdString(), ec);
    if (ec) {
        devLogWarning(QStringLiteral("Downloaded firmware could not be kept"),
                      QStringLiteral("FirmwareManagement"),
                      LogData{{QStringLiteral("path"), finalPath_},
                              {QStringLiteral("error"), QString::fromStdString(ec.message())}});
    }
    privateFolder_.reset();
}

void FirmwareUpdateFileResolver::validateExtension(const QString& path, FirmwareKind kind) {
    const QString expected = kind == FirmwareKind::sensor ? QStringLiteral(".bin") : QStringLiteral(".img");
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot).toLower();
    if (extension == expected) return;
    throw ArgumentError((kind == FirmwareKind::sensor ? QStringLiteral("Sensor") : QStringLiteral("UVC")) +
                        QStringLiteral(" firmware must use ") + expected + QStringLiteral(" files."));
}

namespace {

QCoro::Task<std::shared_ptr<FirmwareResolvedFile>> downloadToPrivateFolder(
    FirmwareRepository* repository, FirmwareUpdateFileResolver::FirmwareFilePath firmwareFilePath,
    FirmwareArtifact artifact, FirmwareKind kind, FirmwareDownloadProgress progress,
    std::shared_ptr<const CancelToken> cancel) {
    const QString name = FirmwareDownloadRules::fileNameForArtifact(artifact.url, artifact.artifactName);
    const QString target = firmwareFilePath(name);
    auto folder = std::make_unique<QTemporaryDir>(
        QFileInfo(target).absoluteDir().filePath(QStringLiteral(".update-XXXXXX")));
    if (!folder->isValid()) {
        throw StateError(QStringLiteral("Cannot create a download folder: ") + folder->errorString());
    }
    const QString privatePath = QDir(folder->path()).filePath(name);
    FirmwareDownloadRequest request{artifact.url,  privatePath,         artifact.sha256,
                                    artifact.size, std::move(progress), std::move(cancel)};
    auto download = repository->downloadArtifact(std::move(request));
    co_await std::move(download);
    auto file = std::make_shared<FirmwareResolvedFile>(privatePath, target, std::move(folder));
    // A wrongly named artifact is refused but still kept (the holder moves it up when released).
    FirmwareUpdateFileResolver::validateExtension(target, kind);
    co_return file;
}

}  // namespace

QCoro::Task<std::shared_ptr<FirmwareResolvedFile>> FirmwareUpdateFileResolver::resolve(
    std::optional<FirmwareArtifact> artifact, FirmwareKind kind, std::optional<QString> localFile,
    FirmwareDownloadProgress progress, std::shared_ptr<const CancelToken> cancel) const {
    const bool hasArtifact = artifact.has_value();
    const bool hasLocal = localFile && !localFile->trimmed().isEmpty();
    if (hasArtifact == hasLocal) throw ArgumentError(QStringLiteral("Provide exactly one firmware source."));
    if (hasLocal) {
        if (!QFileInfo(*localFile).isFile()) {
            throw ArgumentError(QStringLiteral("Firmware file does not exist: ") + *localFile);
        }
        validateExtension(*localFile, kind);
        co_return std::make_shared<FirmwareResolvedFile>(*localFile);
    }
    auto task = downloadToPrivateFolder(&repository_, firmwareFilePath_, *artifact, kind, std::move(progress),
                                        std::move(cancel));
    std::shared_ptr<FirmwareResolvedFile> file = co_await std::move(task);
    co_return file;
}

}  // namespace zv
