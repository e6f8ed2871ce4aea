#pragma once

#include <QString>

#include "core/utils/own_file_lock.h"

namespace zv {

// Marks a private firmware folder as in use by this running program, for as long as the folder
// lives: a lock file inside it, held with the application's own lock (OwnFileLock) from its making
// on. Another copy of the program sharing the home folder removes such a folder at its start only
// when no running program holds that lock (its owner was killed or crashed: the system let go of the
// lock with it), never while the owner downloads into it or flashes from it.
class FirmwareFolderOwnerLock {
public:
    // The lock file's name inside the folder; nothing else in the folder may take it.
    static inline const QString kFileName = QStringLiteral(".owner.lock");

    // Takes the lock at once; isLocked() tells whether it could.
    explicit FirmwareFolderOwnerLock(const QString& folder);
    ~FirmwareFolderOwnerLock() = default;
    FirmwareFolderOwnerLock(const FirmwareFolderOwnerLock&) = delete;
    FirmwareFolderOwnerLock& operator=(const FirmwareFolderOwnerLock&) = delete;

    bool isLocked() const { return lock_.isHeld(); }
    // Why the lock could not be taken, in the system's own words where the system gave some ("No
    // space left on device").
    QString errorString() const;
    // Lets the lock go; its file stays with the folder, which goes as a whole.
    void unlock() { lock_.release(); }

    // Whether the folder's owner is gone: true when no running program holds its lock (there is no
    // lock file, or the lock can be taken whatever the file holds: an empty file, or the process id
    // an earlier version wrote). Something other than a regular file in the lock's place (a FIFO, a
    // folder, a device, a link) is no lock either: true, and it is left for the removal of the folder.
    // Never waits on what it finds and reads nothing of it. A lock held by a live process, this one
    // included, and a lock file that cannot be opened (another user's) answer false: the folder is
    // not ours to remove.
    static bool ownerIsGone(const QString& folder);

private:
    OwnFileLock lock_;
};

}  // namespace zv
