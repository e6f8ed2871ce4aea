/*
 * Takes the owner lock of a private firmware folder, explains a failed attempt and probes whether
 * another folder's owner still lives. The constructor and the probe must use the same file name,
 * or a folder in use would look abandoned.
 */
#include "features/firmware_management/domain/services/firmware_folder_owner_lock.h"

#include <QDir>

namespace zv {

FirmwareFolderOwnerLock::FirmwareFolderOwnerLock(const QString& folder)
    // One try: the folder was just made, unguessable, and no one else takes its lock.
    : lock_(OwnFileLock::take(QDir(folder).filePath(kFileName), std::chrono::milliseconds(0))) {}

QString FirmwareFolderOwnerLock::errorString() const {
    switch (lock_.state()) {
        case OwnFileLock::State::held:
        case OwnFileLock::State::released:
            return {};
        case OwnFileLock::State::busy:
            return QStringLiteral("the folder is already in use");
        case OwnFileLock::State::refused:
            return lock_.refusalText();
        case OwnFileLock::State::missing:
        case OwnFileLock::State::failed:
            break;
    }
    return lock_.problem();
}

bool FirmwareFolderOwnerLock::ownerIsGone(const QString& folder) {
    const OwnFileLock probe = OwnFileLock::takeExisting(QDir(folder).filePath(kFileName));
    switch (probe.state()) {
        // Held means the probe itself got the lock, so no owner had it.
        case OwnFileLock::State::held:
        case OwnFileLock::State::missing:
        case OwnFileLock::State::refused:
            return true;
        // Busy shows a live owner and failed proves nothing either way; both keep the folder.
        case OwnFileLock::State::busy:
        case OwnFileLock::State::failed:
        case OwnFileLock::State::released:
            break;
    }
    return false;
}

}  // namespace zv
