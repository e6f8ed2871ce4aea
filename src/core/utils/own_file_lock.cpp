/*
 * Takes an exclusive flock on a lock file and reports the outcome as a state. Both public entry
 * points go through the private take, which opens the file and calls tryOnce until that returns
 * true or the time is up. The returned object may therefore not hold the lock, and callers must
 * look at its state. The lock lives as long as the open descriptor in file_.
 */
#include "core/utils/own_file_lock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>

#include <QFile>

namespace zv {

namespace {

QString ownLockBusyText() { return QStringLiteral("another running program holds it"); }

}  // namespace

OwnFileLock OwnFileLock::take(const QString& path, std::chrono::milliseconds bound) {
    return take(path, Create::yes, bound);
}

OwnFileLock OwnFileLock::takeExisting(const QString& path) {
    return take(path, Create::no, std::chrono::milliseconds(0));
}

OwnFileLock OwnFileLock::take(const QString& path, Create create, std::chrono::milliseconds bound) {
    using Clock = std::chrono::steady_clock;
    // With a zero bound the deadline has passed after the first try; with 12 ms, tries fall at
    // roughly 0, 5, 10 and 12 ms.
    const Clock::time_point deadline = Clock::now() + bound;
    for (;;) {
        // Opened afresh each round, since a busy try closes its descriptor and the path may name
        // another file by now.
        OwnFileLock lock(create == Create::yes
                             ? RegularFile::openForLocking(path)
                             : RegularFile::openForReading(path, RegularFile::Links::refuse));
        if (lock.tryOnce(create)) return lock;
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return lock;
        std::this_thread::sleep_for(std::min<Clock::duration>(kRetryInterval, deadline - now));
    }
}

bool OwnFileLock::tryOnce(Create create) {
    problem_.clear();
    if (!file_.isOpen()) {
        if (file_.isRefused()) {
            state_ = State::refused;
        } else if (file_.isMissing() && create == Create::no) {
            state_ = State::missing;
        } else {
            state_ = State::failed;
        }
        problem_ = file_.problem();
        return true;
    }
    int locked = -1;
    do {
        locked = ::flock(file_.descriptor(), LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        // Kept before close(), which may overwrite errno.
        const int cause = errno;
        file_.close();
        if (cause == EWOULDBLOCK) {
            state_ = State::busy;
            problem_ = ownLockBusyText();
            return false;
        }
        state_ = State::failed;
        problem_ = QString::fromLocal8Bit(std::strerror(cause));
        return true;
    }
    // The lock counts only on the file the path still names: an earlier version of the program
    // removes its lock file when it lets go, and another may have made a new one there since.
    struct stat opened {};
    struct stat atPath {};
    if (::fstat(file_.descriptor(), &opened) != 0 ||
        ::lstat(QFile::encodeName(file_.path()).constData(), &atPath) != 0 ||
        opened.st_dev != atPath.st_dev || opened.st_ino != atPath.st_ino) {
        // Gives up the lock just taken, so that the next round can open whatever the path names
        // then.
        file_.close();
        state_ = State::busy;
        problem_ = ownLockBusyText();
        return false;
    }
    state_ = State::held;
    return true;
}

QString OwnFileLock::refusalText() const {
    if (state_ != State::refused) return {};
    return QStringLiteral("its lock file ") + path() + QStringLiteral(" is ") + refusedKind() +
           QStringLiteral(", not a regular file");
}

void OwnFileLock::release() {
    // Closing the one descriptor of the open file lets the lock go.
    file_.close();
    // A busy, refused or failed state survives, so the reason stays readable.
    if (state_ == State::held) state_ = State::released;
}

}  // namespace zv
