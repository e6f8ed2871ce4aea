#include "features/firmware_management/domain/services/firmware_update_file_resolver.h"

#include <filesystem>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "core/utils/regular_file.h"
#include "features/firmware_management/data/services/firmware_download_rules.h"
#include "features/firmware_management/domain/services/firmware_folder_owner_lock.h"

namespace zv {

FirmwareResolvedFile::FirmwareResolvedFile(QString path) : path_(path), finalPath_(std::move(path)) {}

int FirmwarePrivateFolders::removeAll() {
    const QList<FirmwarePrivateFolder*> folders = live_;
    for (FirmwarePrivateFolder* folder : folders) folder->abandon();
    return static_cast<int>(folders.size());
}

FirmwarePrivateFolder::FirmwarePrivateFolder(std::shared_ptr<FirmwarePrivateFolders> list,
                                             const QString& templatePath)
    : list_(std::move(list)), dir_(std::make_unique<QTemporaryDir>(templatePath)) {
    if (!dir_->isValid()) return;
    owner_ = std::make_unique<FirmwareFolderOwnerLock>(dir_->path());
    if (owner_->isLocked()) list_->live_.append(this);
}

FirmwarePrivateFolder::~FirmwarePrivateFolder() { list_->live_.removeOne(this); }

bool FirmwarePrivateFolder::isValid() const { return dir_->isValid() && owner_ && owner_->isLocked(); }

QString FirmwarePrivateFolder::errorString() const {
    if (!dir_->isValid()) return dir_->errorString();
    return owner_ ? owner_->errorString() : QString();
}

QString FirmwarePrivateFolder::path() const { return dir_->path(); }

void FirmwarePrivateFolder::abandon() {
    if (abandoned_) return;
    abandoned_ = true;
    list_->live_.removeOne(this);
    const QString where = dir_->path();
    if (owner_) owner_->unlock();
    if (dir_->isValid() && !dir_->remove()) {
        devLogWarning(QStringLiteral("Private firmware download folder could not be removed"),
                      QStringLiteral("FirmwareManagement"), LogData{{QStringLiteral("path"), where}});
    }
}

int removeFirmwarePrivateFolderLeftovers(const QString& downloadFolder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder(QFile::encodeName(downloadFolder).toStdString());
    // The download folder itself must be a real folder: a link in its place is left alone.
    if (!fs::is_directory(fs::symlink_status(folder, ec))) return 0;
    int removed = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(".update-", 0) != 0 && name.rfind(".firmware-download-", 0) != 0) continue;
        std::error_code entryError;
        const fs::file_status status = it->symlink_status(entryError);
        if (entryError) continue;
        // A link of such a name is not ours to follow or remove; remove_all follows no link inside.
        if (!fs::is_directory(status)) continue;
        const QString path = QFile::decodeName(QByteArray::fromStdString(it->path().string()));
        // Another copy of the program still downloads into it or flashes from it.
        if (!FirmwareFolderOwnerLock::ownerIsGone(path)) {
            devLogInfo(QStringLiteral("Firmware download folder in use by another running program; kept"),
                       QStringLiteral("FirmwareManagement"), LogData{{QStringLiteral("path"), path}});
            continue;
        }
        fs::remove_all(it->path(), entryError);
        if (entryError) {
            devLogWarning(QStringLiteral("Leftover firmware download folder could not be removed"),
                          QStringLiteral("FirmwareManagement"),
                          LogData{{QStringLiteral("path"), path},
                                  {QStringLiteral("error"), QString::fromStdString(entryError.message())}});
            continue;
        }
        ++removed;
        devLogInfo(QStringLiteral("Removed a firmware download folder an earlier run left"),
                   QStringLiteral("FirmwareManagement"), LogData{{QStringLiteral("path"), path}});
    }
    return removed;
}

FirmwareResolvedFile::FirmwareResolvedFile(QString path, QString finalPath,
                                           std::unique_ptr<FirmwarePrivateFolder> privateFolder)
    : path_(std::move(path)), finalPath_(std::move(finalPath)), privateFolder_(std::move(privateFolder)) {}

FirmwareResolvedFile::~FirmwareResolvedFile() { keep(); }

void FirmwareResolvedFile::keep() {
    if (!privateFolder_) return;
    if (privateFolder_->isAbandoned()) {
        privateFolder_.reset();
        return;
    }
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
    std::shared_ptr<FirmwarePrivateFolders> folders, FirmwareArtifact artifact, FirmwareKind kind,
    FirmwareDownloadProgress progress, std::shared_ptr<const CancelToken> cancel) {
    const QString name = FirmwareDownloadRules::fileNameForArtifact(artifact.url, artifact.artifactName);
    // The image would take the place of the folder's owner lock.
    if (name == FirmwareFolderOwnerLock::kFileName) {
        throw StateError(QStringLiteral("Firmware file name is not allowed: ") + name);
    }
    const QString target = firmwareFilePath(name);
    auto folder = std::make_unique<FirmwarePrivateFolder>(
        std::move(folders), QFileInfo(target).absoluteDir().filePath(QStringLiteral(".update-XXXXXX")));
    if (!folder->isValid()) {
        throw StateError(QStringLiteral("Cannot create a download folder: ") + folder->errorString());
    }
    const QString privatePath = QDir(folder->path()).filePath(name);
    FirmwareDownloadRequest request{artifact.url,  privatePath,         artifact.sha256,
                                    artifact.size, std::move(progress), std::move(cancel)};
    auto download = repository->downloadArtifact(std::move(request));
    co_await std::move(download);
    if (folder->isAbandoned()) throw StateError(QStringLiteral("Firmware download was abandoned."));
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
        // Looked at without waiting: a picked file swapped for a FIFO since it was picked would hold
        // whoever opened it, and a folder or device is no image.
        const RegularFile picked = RegularFile::openForReading(*localFile);
        if (picked.isMissing())
            throw ArgumentError(QStringLiteral("Firmware file does not exist: ") + *localFile);
        if (!picked.isOpen()) {
            throw ArgumentError(QStringLiteral("Firmware file cannot be read: ") + *localFile +
                                QStringLiteral(": ") + picked.problem());
        }
        validateExtension(*localFile, kind);
        co_return std::make_shared<FirmwareResolvedFile>(*localFile);
    }
    auto task = downloadToPrivateFolder(&repository_, firmwareFilePath_, folders_, *artifact, kind,
                                        std::move(progress), std::move(cancel));
    std::shared_ptr<FirmwareResolvedFile> file = co_await std::move(task);
    co_return file;
}

}  // namespace zv
