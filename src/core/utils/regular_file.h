#pragma once

#include <atomic>
#include <limits>
#include <optional>
#include <sys/types.h>

#include <QByteArray>
#include <QString>

namespace zv {

// A kind of file in the words of a refusal: "a folder", "a named pipe (FIFO)", "a socket", "a
// character device", "a block device", "a symbolic link", or "not a regular file" for any other.
QString fileKindText(mode_t mode);
// What stands where a path's links lead round in a loop, in the same words: "a symbolic-link loop".
QString symbolicLinkLoopText();

// The one way the application opens a file it reads or appends to: its own settings, profiles,
// logs, locks and logo, and a file the user picked. Opening never waits on what it finds: the path
// is opened without blocking, the open descriptor is checked to be a regular file (so a FIFO or a
// device swapped in after any earlier look is caught on what was really opened), and only then is
// anything read or written. Anything else is refused with its kind named and left as it is; a
// device or FIFO seen before opening is not even opened.
class RegularFile {
public:
    // Whether a symbolic link is followed (a link to a regular file is then read through) or
    // refused as a link.
    enum class Links { follow, refuse };

    // Nothing is opened until one of these. A missing file is isMissing(), not created.
    static RegularFile openForReading(const QString& path, Links links = Links::follow);
    // Creates a missing file (0666 less the umask); every write goes to the end.
    static RegularFile openForAppending(const QString& path);
    // A lock file of the application's own (OwnFileLock): read-write, a link refused and never
    // followed, made (0600, empty) when missing.
    static RegularFile openForLocking(const QString& path);

    // For tests: called on the opening thread with the path of every file opened, right after its
    // opening and before anything is read (a test swaps the file there). Nothing when null.
    using OpenedHook = void (*)(const QString& path);
    static void setOpenedHookForTests(OpenedHook hook);

    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    const QString& path() const { return path_; }
    bool isOpen() const { return fd_ >= 0; }
    // Nothing is at the path (a link to nothing included, or a path through a file).
    bool isMissing() const { return missing_; }
    // Something other than a regular file is at the path.
    bool isRefused() const { return refused_; }
    // What is there when refused, in the words of fileKindText or symbolicLinkLoopText; else empty.
    const QString& refusedKind() const { return refusedKind_; }
    // readAll met more than it was allowed to read.
    bool isTooLarge() const { return tooLarge_; }
    // Why the file is not open, or why the last read or write failed: "it is a named pipe (FIFO),
    // not a regular file" for a refusal, else the system's words ("Permission denied"). Empty
    // while nothing failed.
    const QString& problem() const { return problem_; }
    // The size when opened.
    qint64 size() const { return size_; }
    // The descriptor while open, else -1; stays owned by this object.
    int descriptor() const { return fd_; }

    // The rest of the file when it holds at most maxBytes; else nothing, with isTooLarge() (it
    // grew past the bound since it was opened, or was past it already) or the read's problem().
    // Never reads more than maxBytes + 1 bytes.
    std::optional<QByteArray> readAll(qint64 maxBytes);
    // The SHA-256 of the rest of the file as lower-case hex, read in pieces; nothing when a read
    // fails, when more than maxBytes are met (isTooLarge(): the file grew while it was read) or when
    // stop is set between two pieces (problem() says which).
    std::optional<QString> sha256Hex(qint64 maxBytes = std::numeric_limits<qint64>::max(),
                                     const std::atomic<bool>* stop = nullptr);
    // All of bytes at the end of a file opened for appending; false with problem() otherwise.
    bool append(const QByteArray& bytes);
    void close();

    // The refusal text of a kind: "it is " + fileKindText(mode) + ", not a regular file".
    static QString refusalText(mode_t mode);
    // The same for a kind in words: "it is " + kind + ", not a regular file".
    static QString refusalText(const QString& kind);
    // What is at the path when it is no regular file (fileKindText, or symbolicLinkLoopText), judged
    // by a look that opens nothing. Nothing for a regular file, for nothing there, or when the path
    // cannot be looked at (no permission).
    static std::optional<QString> nonRegularKind(const QString& path, Links links = Links::follow);

private:
    explicit RegularFile(QString path) : path_(std::move(path)) {}
    void open(int flags, Links links, mode_t creationMode = 0666);
    void fail(int errorNumber);
    void refuse(mode_t mode);
    void refuse(const QString& kind);

    QString path_;
    int fd_ = -1;
    bool missing_ = false;
    bool refused_ = false;
    QString refusedKind_;
    bool tooLarge_ = false;
    qint64 size_ = 0;
    QString problem_;
};

}  // namespace zv
