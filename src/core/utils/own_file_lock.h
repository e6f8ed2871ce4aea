#pragma once

#include <chrono>

#include <QString>

#include "core/utils/regular_file.h"

namespace zv {

// The one lock the application keeps on files of its own: its settings while they are saved, a
// download folder while it works in it. The lock file is opened as every own file is (RegularFile:
// never waiting, a regular file only, a link refused and never followed) and held with flock on that
// descriptor, so the system lets it go with the process: a program that was killed or crashed holds
// nothing, and there is no stale lock to find or remove. What a lock file holds is never read: the
// pid, program and host an earlier version wrote there mean nothing, and the helper files it made
// beside it (".rmlock" and deeper) are never looked at.
//
// Taking never waits on the lock: it is tried without blocking, again every kRetryInterval until the
// bound has passed, so a caller on the window's thread waits for at most its bound (another copy of
// the program saving its settings lets go within a millisecond or so).
class OwnFileLock {
public:
    enum class State {
        held,
        // Another open file holds it (another running program, or this one elsewhere).
        busy,
        // Something other than a regular file is at the path: refusedKind() says what.
        refused,
        // There is no lock file (takeExisting only).
        missing,
        // It could not be opened or locked: problem() has the system's words.
        failed,
        // Held, then let go by release().
        released,
    };

    static constexpr std::chrono::milliseconds kRetryInterval{5};

    // Takes the lock at path, made when missing, trying for up to bound (a zero bound: one try).
    static OwnFileLock take(const QString& path, std::chrono::milliseconds bound);
    // The same, once, on a lock file that is there already: nothing is made, and the file is opened
    // for reading only (a lock file the program may not write is still checked).
    static OwnFileLock takeExisting(const QString& path);

    OwnFileLock(OwnFileLock&&) noexcept = default;
    OwnFileLock& operator=(OwnFileLock&&) noexcept = default;
    OwnFileLock(const OwnFileLock&) = delete;
    OwnFileLock& operator=(const OwnFileLock&) = delete;
    // Lets go; the lock file stays (removing it would let a second taker lock a file no longer there).
    ~OwnFileLock() = default;

    const QString& path() const { return file_.path(); }
    State state() const { return state_; }
    bool isHeld() const { return state_ == State::held; }
    // What is at the path when refused, in the words of RegularFile ("a named pipe (FIFO)").
    const QString& refusedKind() const { return file_.refusedKind(); }
    // Why the lock is not held: "another running program holds it", "it is a folder, not a regular
    // file", or the system's words ("Permission denied"). Empty while held.
    const QString& problem() const { return problem_; }
    // A refusal as those who take the lock word it, naming the lock file: "its lock file <path> is a
    // named pipe (FIFO), not a regular file". Empty unless refused.
    QString refusalText() const;
    void release();

private:
    explicit OwnFileLock(RegularFile file) : file_(std::move(file)) {}
    enum class Create { no, yes };
    static OwnFileLock take(const QString& path, Create create, std::chrono::milliseconds bound);
    // One try; false when it is to be tried again (busy, or the path changed while it was locked).
    bool tryOnce(Create create);

    RegularFile file_;
    State state_ = State::failed;
    QString problem_;
};

}  // namespace zv
