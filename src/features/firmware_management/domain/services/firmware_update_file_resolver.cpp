#include "features/firmware_management/domain/services/firmware_update_file_resolver.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "core/utils/regular_file.h"
#include "features/firmware_management/data/services/firmware_download_rules.h"
#include "features/firmware_management/domain/services/firmware_folder_owner_lock.h"

namespace zv {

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
                                           std::unique_ptr<FirmwarePrivateFolder> privateFolder, Kept kept)
    : path_(std::move(path)),
      finalPath_(std::move(finalPath)),
      privateFolder_(std::move(privateFolder)),
      kept_(kept) {}

FirmwareResolvedFile::~FirmwareResolvedFile() { keep(); }

void FirmwareResolvedFile::keep() {
    if (!privateFolder_) return;
    if (privateFolder_->isAbandoned() || kept_ == Kept::never) {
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

// Copies the rest of an open file into a new file of its own (0600), at most maxBytes; nothing when
// done, else why not. Runs on a worker: an image may take a while to copy.
std::optional<QString> copyOpenFile(RegularFile& from, const QString& to, qint64 maxBytes) {
    const QByteArray target = QFile::encodeName(to);
    int out = -1;
    do {
        out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (out < 0 && errno == EINTR);
    if (out < 0) return QString::fromLocal8Bit(std::strerror(errno));
    std::optional<QString> failure;
    std::vector<char> buffer(256 * 1024);
    qint64 copied = 0;
    while (!failure) {
        const ssize_t got = ::read(from.descriptor(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            failure = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
        if (got == 0) break;
        // Held to the bound also when it grows while it is read.
        copied += got;
        if (copied > maxBytes) {
            failure = QStringLiteral("it is larger than %1 bytes").arg(maxBytes);
            break;
        }
        for (ssize_t written = 0; written < got && !failure;) {
            const ssize_t put = ::write(out, buffer.data() + written, size_t(got - written));
            if (put < 0 && errno == EINTR) continue;
            // A write of nothing has no errno of its own; the disk is what stops it.
            if (put <= 0) failure = QString::fromLocal8Bit(std::strerror(put < 0 ? errno : ENOSPC));
            if (put > 0) written += put;
        }
    }
    if (::close(out) != 0 && !failure) failure = QString::fromLocal8Bit(std::strerror(errno));
    return failure;
}

QCoro::Task<std::shared_ptr<FirmwareResolvedFile>> copyToPrivateFolder(
    FirmwareUpdateFileResolver::FirmwareFilePath firmwareFilePath,
    std::shared_ptr<FirmwarePrivateFolders> folders, std::shared_ptr<RegularFile> picked,
    QString pickedPath) {
    const QString name = QFileInfo(pickedPath).fileName();
    auto folder = std::make_unique<FirmwarePrivateFolder>(
        std::move(folders),
        QFileInfo(firmwareFilePath(name)).absoluteDir().filePath(QStringLiteral(".update-XXXXXX")));
    if (!folder->isValid()) {
        throw StateError(QStringLiteral("Cannot create a private folder for the firmware file: ") +
                         folder->errorString());
    }
    const QString copyPath = QDir(folder->path()).filePath(name);
    // shared: the worker reads through it while this frame waits.
    QFuture<std::optional<QString>> copying = QtConcurrent::run([picked, copyPath] {
        return copyOpenFile(*picked, copyPath, FirmwareUpdateFileResolver::kMaxLocalImageBytes);
    });
    const std::optional<QString> failure = co_await copying;
    if (folder->isAbandoned()) throw StateError(QStringLiteral("Firmware update was abandoned."));
    if (failure) {
        throw StateError(QStringLiteral("Firmware file cannot be copied for the update: ") + pickedPath +
                         QStringLiteral(": ") + *failure);
    }
    co_return std::make_shared<FirmwareResolvedFile>(copyPath, pickedPath, std::move(folder),
                                                     FirmwareResolvedFile::Kept::never);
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
        auto picked = std::make_shared<RegularFile>(RegularFile::openForReading(*localFile));
        if (picked->isMissing())
            throw ArgumentError(QStringLiteral("Firmware file does not exist: ") + *localFile);
        const auto unreadable = [&](const QString& why) {
            return ArgumentError(QStringLiteral("Firmware file cannot be read: ") + *localFile +
                                 QStringLiteral(": ") + why);
        };
        if (!picked->isOpen()) throw unreadable(picked->problem());
        if (picked->size() > kMaxLocalImageBytes)
            throw unreadable(QStringLiteral("it is larger than %1 bytes").arg(kMaxLocalImageBytes));
        validateExtension(*localFile, kind);
        auto copying = copyToPrivateFolder(firmwareFilePath_, folders_, std::move(picked), *localFile);
        std::shared_ptr<FirmwareResolvedFile> copy = co_await std::move(copying);
        co_return copy;
    }
    auto task = downloadToPrivateFolder(&repository_, firmwareFilePath_, folders_, *artifact, kind,
                                        std::move(progress), std::move(cancel));
    std::shared_ptr<FirmwareResolvedFile> file = co_await std::move(task);
    co_return file;
}

}  // namespace zv
