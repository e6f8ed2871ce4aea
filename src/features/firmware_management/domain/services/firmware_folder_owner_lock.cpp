#include "features/firmware_management/domain/services/firmware_folder_owner_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLockFile>

#include "core/utils/regular_file.h"

namespace zv {

namespace {

// Whether the lock file names the process that took it. One that cannot be read cannot be checked,
// and counts as naming one; so does one swapped for something else since it was first looked at.
bool namesAnOwner(const QString& lockPath) {
    if (!RegularFile::openForReading(lockPath, RegularFile::Links::refuse).isOpen()) return true;
    qint64 pid = 0;
    QString hostname;
    QString application;
    return QLockFile(lockPath).getLockInfo(&pid, &hostname, &application);
}

// Why a lock could not be written in the folder, as the system words it: QLockFile keeps the reason
// of such a failure to itself, so a file of a lock's size is written in its place (only where there
// is none) and taken away again. Nothing when that works (the cause has gone meanwhile).
std::optional<QString> writeFailureIn(const QString& folder) {
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(FirmwareFolderOwnerLock::kFileName));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
    // More than the few lines of a lock.
    const QByteArray lockSized(1024, '\n');
    std::optional<QString> failure;
    for (qsizetype written = 0; written < lockSized.size() && !failure;) {
        const ssize_t n =
            ::write(fd, lockSized.constData() + written, static_cast<size_t>(lockSized.size() - written));
        if (n > 0) {
            written += n;
        } else if (n < 0 && errno != EINTR) {
            failure = QString::fromLocal8Bit(std::strerror(errno));
        } else if (n == 0) {
            break;
        }
    }
    ::close(fd);
    ::unlink(path.constData());
    return failure;
}

}  // namespace

FirmwareFolderOwnerLock::FirmwareFolderOwnerLock(const QString& folder)
    : lock_(std::make_unique<QLockFile>(QDir(folder).filePath(kFileName))) {
    // Held for the folder's whole life: nothing but its owner's end makes it stale.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0) && lock_->error() == QLockFile::UnknownError)
        systemReason_ = writeFailureIn(folder);
}

FirmwareFolderOwnerLock::~FirmwareFolderOwnerLock() = default;

bool FirmwareFolderOwnerLock::isLocked() const { return lock_->isLocked(); }

QString FirmwareFolderOwnerLock::errorString() const {
    switch (lock_->error()) {
        case QLockFile::NoError:
            return {};
        case QLockFile::LockFailedError:
            return QStringLiteral("the folder is already in use");
        case QLockFile::PermissionError:
            return QStringLiteral("no permission to write in the folder");
        case QLockFile::UnknownError:
            break;
    }
    return systemReason_.value_or(QStringLiteral("the folder could not be marked as in use"));
}

void FirmwareFolderOwnerLock::unlock() { lock_->unlock(); }

bool FirmwareFolderOwnerLock::ownerIsGone(const QString& folder) {
    const QString path = QDir(folder).filePath(kFileName);
    // Looked at first as every file of the application is, because QLockFile reads the lock by its
    // path and would wait on a FIFO for good (and read a device without end). QLockFile only ever
    // makes a small regular file: anything else, a link included, names no owner, and the folder
    // goes whole with it.
    RegularFile look = RegularFile::openForReading(path, RegularFile::Links::refuse);
    if (look.isRefused()) return true;
    if (!look.isOpen() && !look.isMissing()) return false;
    const bool damaged = look.isOpen() && look.size() > kMaxLockBytes;
    look.close();
    QLockFile probe(path);
    // Age alone never makes a lock stale: a download or a flash may run for a long time.
    probe.setStaleLockTime(0);
    // Taking the lock succeeds only where there is none or its process has ended (QLockFile removes
    // such a stale lock first); a live owner keeps it.
    if (damaged || !probe.tryLock(0)) {
        // QLockFile judges only a lock that names a process; an empty or damaged one (a crash or a full
        // disk while it was written) would hold the folder for good. Its owner, if it still runs, holds
        // the file locked from its creation on, and then removing it fails.
        if ((!damaged && (probe.error() != QLockFile::LockFailedError || namesAnOwner(path))) ||
            !probe.removeStaleLockFile() || !probe.tryLock(0)) {
            return false;
        }
    }
    probe.unlock();
    return true;
}

}  // namespace zv
