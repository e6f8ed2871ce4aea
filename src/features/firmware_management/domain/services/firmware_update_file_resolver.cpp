#include "features/firmware_management/domain/services/firmware_update_file_resolver.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "core/async/async.h"
#include "core/async/cancel_token.h"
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

// A picked image is read and copied in pieces of this size; a stop is seen between two of them.
constexpr std::size_t kImageCopyPieceBytes = 256 * 1024;

// What the copying thread makes of a picked image: its SHA-256 and size as read, or why no copy of
// what was checked could be made.
struct ImageCopyOutcome {
    std::optional<QString> failure;
    QString sha256;
    qint64 size = 0;
};

// The waiting update's side of a copy, on the UI thread. Each wake-up is posted to the application
// object and holds the waiter while it resumes the update, so that nothing the update lets go of is
// in the middle of its own signal then.
struct ImageCopyWaiter {
    detail::CompletionSignal signal;
    QTimer pieces;
    bool woken = false;
    bool stalled = false;
    std::optional<ImageCopyOutcome> outcome;
};

// Wakes the waiting update once, on a later turn of the event loop; note says why.
void wakeLater(std::weak_ptr<ImageCopyWaiter> waiter, std::function<void(ImageCopyWaiter&)> note) {
    auto* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [waiter = std::move(waiter), note = std::move(note)] {
            const std::shared_ptr<ImageCopyWaiter> held = waiter.lock();
            if (!held || held->woken) return;
            held->woken = true;
            if (note) note(*held);
            emit held->signal.done();
        },
        Qt::QueuedConnection);
}

// What the copying thread and the update waiting for it share; either may end first. The thread
// wakes the update only under the mutex and while it waits, and the update says under the mutex that
// it no longer does before it goes. The thread holds no part of the waiter.
struct ImageCopyRun {
    std::mutex mutex;
    std::weak_ptr<ImageCopyWaiter> waiter;  // empty once nobody waits
    std::atomic<bool> stop{false};          // nobody waits any more: the thread stops at its next piece
    std::atomic<qint64> copied{0};
};

QString systemWords(int errorNumber) { return QString::fromLocal8Bit(std::strerror(errorNumber)); }

// What tells whether a file changed: its size and the times of its last change.
struct FileStamp {
    qint64 size = 0;
    timespec modified{};
    timespec changed{};
    bool sameTimes(const FileStamp& o) const {
        return modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

std::optional<FileStamp> stampOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    return FileStamp{static_cast<qint64>(info.st_size), info.st_mtim, info.st_ctim};
}

// Runs on the copying thread: reads the checked descriptor once, each piece into the hash and into a
// new file of its own (0600), then compares what it read with what was checked, and the copy, read
// back, with what it read. A stop asked for meanwhile ends it at its next piece.
ImageCopyOutcome copyCheckedImage(const RegularFile& from, const QString& pickedPath, const QString& to,
                                  qint64 checkedSize, const FirmwareImageCopyOptions& options,
                                  ImageCopyRun& run) {
    ImageCopyOutcome outcome;
    const std::optional<FileStamp> before = stampOf(from.descriptor());
    if (!before) {
        outcome.failure = systemWords(errno);
        return outcome;
    }
    if (before->size != checkedSize) {
        outcome.failure =
            QStringLiteral("it changed since it was checked (%1 bytes were checked, %2 are there now)")
                .arg(checkedSize)
                .arg(before->size);
        return outcome;
    }
    const QByteArray target = QFile::encodeName(to);
    int out = -1;
    do {
        out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (out < 0 && errno == EINTR);
    if (out < 0) {
        outcome.failure = systemWords(errno);
        return outcome;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> buffer(kImageCopyPieceBytes);
    qint64 copied = 0;
    std::optional<QString> failure;
    while (!failure) {
        if (run.stop) {
            failure = QStringLiteral("stopped");
            break;
        }
        const ssize_t got = ::read(from.descriptor(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            failure = systemWords(errno);
            break;
        }
        if (got == 0) break;
        copied += got;
        // Held to the bound also when it grows while it is read.
        if (copied > FirmwareUpdateFileResolver::kMaxLocalImageBytes) {
            failure = QStringLiteral("it is larger than %1 bytes")
                          .arg(FirmwareUpdateFileResolver::kMaxLocalImageBytes);
            break;
        }
        hash.addData(QByteArrayView(buffer.data(), got));
        for (ssize_t written = 0; written < got && !failure;) {
            const ssize_t put = ::write(out, buffer.data() + written, size_t(got - written));
            if (put < 0 && errno == EINTR) continue;
            // A write of nothing has no errno of its own; the disk is what stops it.
            if (put <= 0) failure = systemWords(put < 0 ? errno : ENOSPC);
            if (put > 0) written += put;
        }
        run.copied = copied;
        if (options.watch && !failure) options.watch({pickedPath, to, copied, checkedSize});
    }
    if (::close(out) != 0 && !failure) failure = systemWords(errno);
    if (failure) {
        outcome.failure = failure;
        return outcome;
    }
    const std::optional<FileStamp> after = stampOf(from.descriptor());
    if (copied < checkedSize) {
        outcome.failure =
            QStringLiteral("it shrank while it was copied (%1 bytes were checked, only %2 could be read)")
                .arg(checkedSize)
                .arg(copied);
        return outcome;
    }
    if (copied > checkedSize) {
        outcome.failure = QStringLiteral("it grew while it was copied (%1 bytes were checked, %2 were read)")
                              .arg(checkedSize)
                              .arg(copied);
        return outcome;
    }
    // Read whole, but rewritten meanwhile: what was read may be part old, part new.
    if (!after || after->size != checkedSize || !after->sameTimes(*before)) {
        outcome.failure =
            QStringLiteral("it changed on disk while it was copied (%1 bytes were checked, %2 are there now)")
                .arg(checkedSize)
                .arg(after ? after->size : -1);
        return outcome;
    }
    const QString digest = QString::fromLatin1(hash.result().toHex());
    // The copy, read back through a descriptor of its own, holds exactly what was read.
    RegularFile back = RegularFile::openForReading(to, RegularFile::Links::refuse);
    const std::optional<QString> copyDigest =
        back.sha256Hex(FirmwareUpdateFileResolver::kMaxLocalImageBytes, &run.stop);
    if (!copyDigest) {
        outcome.failure = QStringLiteral("its copy cannot be read back: ") + back.problem();
        return outcome;
    }
    if (back.size() != copied || *copyDigest != digest) {
        outcome.failure =
            QStringLiteral(
                "its copy does not hold what was read (%1 bytes, SHA-256 %2 read; %3 bytes, SHA-256 %4 "
                "in the copy)")
                .arg(copied)
                .arg(digest)
                .arg(back.size())
                .arg(*copyDigest);
        return outcome;
    }
    outcome.sha256 = digest;
    outcome.size = copied;
    return outcome;
}

QCoro::Task<std::shared_ptr<FirmwareResolvedFile>> copyToPrivateFolder(
    FirmwareUpdateFileResolver::FirmwareFilePath firmwareFilePath,
    std::shared_ptr<FirmwarePrivateFolders> folders, std::shared_ptr<RegularFile> picked, QString pickedPath,
    FirmwareImageCopyOptions options, FirmwareDownloadProgress progress,
    std::shared_ptr<const CancelToken> cancel) {
    const QString name = QFileInfo(pickedPath).fileName();
    auto folder = std::make_unique<FirmwarePrivateFolder>(
        std::move(folders),
        QFileInfo(firmwareFilePath(name)).absoluteDir().filePath(QStringLiteral(".update-XXXXXX")));
    if (!folder->isValid()) {
        throw StateError(QStringLiteral("Cannot create a private folder for the firmware file: ") +
                         folder->errorString());
    }
    const auto cancelled = [&] {
        return StateError(QStringLiteral("Copying the firmware file was cancelled: ") + pickedPath);
    };
    if (cancel && cancel->isCancelled()) throw cancelled();
    const QString copyPath = QDir(folder->path()).filePath(name);
    const qint64 checkedSize = picked->size();

    // shared: held by this frame and by each wake-up while it resumes the frame (never by the thread).
    auto waiter = std::make_shared<ImageCopyWaiter>();
    // shared: the copying thread and this frame, either of which may end first.
    auto run = std::make_shared<ImageCopyRun>();
    run->waiter = waiter;
    std::thread([run, picked, pickedPath, copyPath, checkedSize, options] {
        ImageCopyOutcome outcome;
        try {
            outcome = copyCheckedImage(*picked, pickedPath, copyPath, checkedSize, options, *run);
        } catch (const std::exception& e) {
            outcome.failure = QString::fromLocal8Bit(e.what());
        }
        // Nobody waits any more (the update went on without it): nothing to post, not even to an
        // application that may be ending.
        std::lock_guard lock(run->mutex);
        if (run->waiter.expired()) return;
        wakeLater(run->waiter, [outcome](ImageCopyWaiter& w) { w.outcome = outcome; });
    }).detach();

    // The copy's progress and its stall limit are looked at from the event loop; a cancel wakes this
    // frame at once.
    const std::weak_ptr<ImageCopyWaiter> weak = waiter;
    auto lastCopied = std::make_shared<qint64>(-1);
    auto sinceLastPiece = std::make_shared<QElapsedTimer>();
    sinceLastPiece->start();
    waiter->pieces.setInterval(std::clamp(options.stallLimitMs / 8, 10, 250));
    QObject::connect(
        &waiter->pieces, &QTimer::timeout, &waiter->signal,
        [weak, run, lastCopied, sinceLastPiece, progress, checkedSize, limit = options.stallLimitMs] {
            const qint64 copied = run->copied;
            if (copied != *lastCopied) {
                *lastCopied = copied;
                sinceLastPiece->restart();
                if (progress) progress(copied, checkedSize);
            } else if (sinceLastPiece->elapsed() >= limit) {
                wakeLater(weak, [](ImageCopyWaiter& w) { w.stalled = true; });
            }
        });
    waiter->pieces.start();
    if (cancel) {
        QObject::connect(cancel.get(), &CancelToken::cancelled, &waiter->signal,
                         [weak] { wakeLater(weak, {}); });
    }
    auto woken = qCoro(&waiter->signal, &detail::CompletionSignal::done);
    co_await std::move(woken);
    waiter->pieces.stop();
    {
        std::lock_guard lock(run->mutex);
        run->waiter.reset();
    }
    run->stop = true;

    if (folder->isAbandoned()) throw StateError(QStringLiteral("Firmware update was abandoned."));
    if (cancel && cancel->isCancelled()) throw cancelled();
    const auto cannotCopy = [&](const QString& why) {
        return StateError(QStringLiteral("Firmware file cannot be copied for the update: ") + pickedPath +
                          QStringLiteral(": ") + why +
                          QStringLiteral("; nothing was written to the camera."));
    };
    if (waiter->stalled || !waiter->outcome) {
        throw cannotCopy(QStringLiteral("reading it stalled for %1 s").arg(options.stallLimitMs / 1000.0));
    }
    const ImageCopyOutcome& outcome = *waiter->outcome;
    if (outcome.failure) throw cannotCopy(*outcome.failure);
    devLogInfo(QStringLiteral("Firmware file copied for the update"), QStringLiteral("FirmwareManagement"),
               LogData{{QStringLiteral("path"), pickedPath},
                       {QStringLiteral("bytes"), outcome.size},
                       {QStringLiteral("sha256"), outcome.sha256}});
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
        auto copying = copyToPrivateFolder(firmwareFilePath_, folders_, std::move(picked), *localFile,
                                           copyOptions_, std::move(progress), std::move(cancel));
        std::shared_ptr<FirmwareResolvedFile> copy = co_await std::move(copying);
        co_return copy;
    }
    auto task = downloadToPrivateFolder(&repository_, firmwareFilePath_, folders_, *artifact, kind,
                                        std::move(progress), std::move(cancel));
    std::shared_ptr<FirmwareResolvedFile> file = co_await std::move(task);
    co_return file;
}

}  // namespace zv
