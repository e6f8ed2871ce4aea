#include "features/firmware_management/domain/services/firmware_folder_owner_lock.h"

#include <QDir>
#include <QLockFile>

namespace zv {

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
    QLockFile probe(QDir(folder).filePath(kFileName));
    // Age alone never makes a lock stale: a download or a flash may run for a long time.
    probe.setStaleLockTime(0);
    // Taking the lock succeeds only where there is none or its process has ended (QLockFile removes
    // such a stale lock first); a live owner keeps it.
    if (!probe.tryLock(0)) return false;
    probe.unlock();
    return true;
}

}  // namespace zv
