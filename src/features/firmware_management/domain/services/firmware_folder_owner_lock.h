#pragma once

#include <memory>
#include <optional>

#include <QString>

class QLockFile;

namespace zv {

// Marks a private firmware folder as in use by this running program, for as long as the folder
// lives: a lock file inside it names the process. Another copy of the program sharing the home
// folder removes such a folder at its start only when the lock's owner is gone (it was killed or
// crashed), never while the owner downloads into it or flashes from it.
class FirmwareFolderOwnerLock {
public:
    // The lock file's name inside the folder; nothing else in the folder may take it.
    static inline const QString kFileName = QStringLiteral(".owner.lock");

    // Takes the lock at once; isLocked() tells whether it could.
    explicit FirmwareFolderOwnerLock(const QString& folder);
    // Lets the lock go (its file goes with it); the folder itself stays.
    ~FirmwareFolderOwnerLock();
    FirmwareFolderOwnerLock(const FirmwareFolderOwnerLock&) = delete;
    FirmwareFolderOwnerLock& operator=(const FirmwareFolderOwnerLock&) = delete;

    bool isLocked() const;
    // Why the lock could not be taken; the system's own words where it could not be written (a full
    // disk: "No space left on device").
    QString errorString() const;
    void unlock();

    // Whether the folder's owner is gone: true when no running program holds its lock (there is none,
    // the process that took it has ended, or it names no process at all: empty, damaged, larger than
    // kMaxLockBytes); a stale lock's file is taken away. Something other than a regular file in the
    // lock's place (a FIFO, a folder, a device, a link) is no lock either: true, and it is left for the
    // removal of the folder. Never waits on what it finds. A lock held by a live process, this one
    // included, a lock of another machine (a home folder on a network share) and a lock that cannot be
    // checked all answer false: the folder is not ours to remove.
    static bool ownerIsGone(const QString& folder);

    // Far above the few lines QLockFile writes (process id, program, host name).
    static constexpr qint64 kMaxLockBytes = 4096;

private:
    std::unique_ptr<QLockFile> lock_;
    std::optional<QString> systemReason_;
};

}  // namespace zv
