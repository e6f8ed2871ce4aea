#include "features/firmware_management/domain/services/firmware_folder_owner_lock.h"

#include <QDir>
#include <QFile>
#include <QLockFile>

namespace zv {

namespace {

// Whether the lock file names the process that took it. One that cannot be read cannot be checked,
// and counts as naming one.
bool namesAnOwner(const QString& lockPath) {
    QFile file(lockPath);
    if (!file.open(QIODevice::ReadOnly)) return true;
    file.close();
    qint64 pid = 0;
    QString hostname;
    QString application;
    return QLockFile(lockPath).getLockInfo(&pid, &hostname, &application);
}

}  // namespace

FirmwareFolderOwnerLock::FirmwareFolderOwnerLock(const QString& folder)
    : lock_(std::make_unique<QLockFile>(QDir(folder).filePath(kFileName))) {
    // Held for the folder's whole life: nothing but its owner's end makes it stale.
    lock_->setStaleLockTime(0);
    lock_->tryLock(0);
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
    return QStringLiteral("the folder could not be marked as in use");
}

void FirmwareFolderOwnerLock::unlock() { lock_->unlock(); }

bool FirmwareFolderOwnerLock::ownerIsGone(const QString& folder) {
    const QString path = QDir(folder).filePath(kFileName);
    QLockFile probe(path);
    // Age alone never makes a lock stale: a download or a flash may run for a long time.
    probe.setStaleLockTime(0);
    // Taking the lock succeeds only where there is none or its process has ended (QLockFile removes
    // such a stale lock first); a live owner keeps it.
    if (!probe.tryLock(0)) {
        // QLockFile judges only a lock that names a process; an empty or damaged one (a crash or a full
        // disk while it was written) would hold the folder for good. Its owner, if it still runs, holds
        // the file locked from its creation on, and then removing it fails.
        if (probe.error() != QLockFile::LockFailedError || namesAnOwner(path) ||
            !probe.removeStaleLockFile() || !probe.tryLock(0)) {
            return false;
        }
    }
    probe.unlock();
    return true;
}

}  // namespace zv
