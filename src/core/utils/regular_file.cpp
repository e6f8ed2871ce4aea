#include "core/utils/regular_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include <QCryptographicHash>
#include <QFile>

namespace zv {

namespace {

QString systemWords(int errorNumber) { return QString::fromLocal8Bit(std::strerror(errorNumber)); }

std::atomic<RegularFile::OpenedHook> regularFileOpenedHook{nullptr};

int lookAt(const QByteArray& native, RegularFile::Links links, struct stat* info) {
    return links == RegularFile::Links::follow ? ::stat(native.constData(), info)
                                               : ::lstat(native.constData(), info);
}

}  // namespace

QString fileKindText(mode_t mode) {
    if (S_ISDIR(mode)) return QStringLiteral("a folder");
    if (S_ISFIFO(mode)) return QStringLiteral("a named pipe (FIFO)");
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
    if (S_ISCHR(mode)) return QStringLiteral("a character device");
    if (S_ISBLK(mode)) return QStringLiteral("a block device");
    if (S_ISLNK(mode)) return QStringLiteral("a symbolic link");
    return QStringLiteral("not a regular file");
}

QString symbolicLinkLoopText() { return QStringLiteral("a symbolic-link loop"); }

QString RegularFile::refusalText(mode_t mode) { return refusalText(fileKindText(mode)); }

QString RegularFile::refusalText(const QString& kind) {
    return QStringLiteral("it is ") + kind + QStringLiteral(", not a regular file");
}

std::optional<QString> RegularFile::nonRegularKind(const QString& path, Links links) {
    struct stat info {};
    if (lookAt(QFile::encodeName(path), links, &info) != 0)
        return errno == ELOOP ? std::optional<QString>(symbolicLinkLoopText()) : std::nullopt;
    if (S_ISREG(info.st_mode)) return std::nullopt;
    return fileKindText(info.st_mode);
}

RegularFile RegularFile::openForReading(const QString& path, Links links) {
    RegularFile file(path);
    file.open(O_RDONLY, links);
    return file;
}

RegularFile RegularFile::openForAppending(const QString& path) {
    RegularFile file(path);
    file.open(O_WRONLY | O_APPEND | O_CREAT, Links::follow);
    return file;
}

RegularFile RegularFile::openForLocking(const QString& path) {
    RegularFile file(path);
    file.open(O_RDWR | O_CREAT, Links::refuse, 0600);
    return file;
}

void RegularFile::setOpenedHookForTests(OpenedHook hook) { regularFileOpenedHook.store(hook); }

RegularFile::RegularFile(RegularFile&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      missing_(other.missing_),
      refused_(other.refused_),
      refusedKind_(std::move(other.refusedKind_)),
      tooLarge_(other.tooLarge_),
      size_(other.size_),
      problem_(std::move(other.problem_)) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        missing_ = other.missing_;
        refused_ = other.refused_;
        refusedKind_ = std::move(other.refusedKind_);
        tooLarge_ = other.tooLarge_;
        size_ = other.size_;
        problem_ = std::move(other.problem_);
    }
    return *this;
}

RegularFile::~RegularFile() { close(); }

void RegularFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void RegularFile::fail(int errorNumber) {
    // A path through something that is no folder cannot name a file either.
    missing_ = errorNumber == ENOENT || errorNumber == ENOTDIR;
    problem_ = systemWords(errorNumber);
}

void RegularFile::refuse(mode_t mode) { refuse(fileKindText(mode)); }

void RegularFile::refuse(const QString& kind) {
    refused_ = true;
    refusedKind_ = kind;
    problem_ = refusalText(kind);
}

void RegularFile::open(int flags, Links links, mode_t creationMode) {
    const QByteArray native = QFile::encodeName(path_);
    // A first look, so that what is plainly no regular file is never opened: opening a device can
    // do something of its own (a serial line raises its modem lines).
    struct stat seen {};
    if (lookAt(native, links, &seen) == 0) {
        if (!S_ISREG(seen.st_mode)) return refuse(seen.st_mode);
    } else if (errno == ELOOP) {
        // Not missing: creating a file there would put it in place of the link.
        return refuse(symbolicLinkLoopText());
    } else if (errno != ENOENT || !(flags & O_CREAT)) {
        return fail(errno);
    }
    // Without blocking: a FIFO swapped in since the look would otherwise wait for its other end
    // (for good, when there is none). O_NOCTTY: a terminal never becomes the program's.
    const int fullFlags =
        flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (links == Links::refuse ? O_NOFOLLOW : 0);
    int fd = -1;
    do {
        fd = ::open(native.constData(), fullFlags, creationMode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int cause = errno;
        // Swapped since the look (a folder answers EISDIR, a FIFO without reader ENXIO, a link
        // ELOOP): named by what is there now when it tells.
        struct stat now {};
        const int looked = lookAt(native, links, &now);
        if (looked == 0 && !S_ISREG(now.st_mode)) return refuse(now.st_mode);
        if (looked != 0 && errno == ELOOP) return refuse(symbolicLinkLoopText());
        return fail(cause);
    }
    if (const OpenedHook hook = regularFileOpenedHook.load()) hook(path_);
    // What was really opened decides, whatever the path showed before.
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int cause = errno;
        ::close(fd);
        return fail(cause);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return refuse(info.st_mode);
    }
    // A regular file never blocks; the flag would only surprise whoever reads or writes it next.
    if (const int current = ::fcntl(fd, F_GETFL); current >= 0) ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK);
    fd_ = fd;
    size_ = static_cast<qint64>(info.st_size);
}

std::optional<QByteArray> RegularFile::readAll(qint64 maxBytes) {
    if (fd_ < 0) return std::nullopt;
    const auto over = [&] {
        tooLarge_ = true;
        problem_ = QStringLiteral("it is larger than %1 bytes").arg(maxBytes);
        return std::nullopt;
    };
    if (size_ > maxBytes) return over();
    // One byte more than allowed tells a file that grew past the bound since it was opened.
    const qint64 limit = maxBytes + 1;
    QByteArray bytes;
    qint64 got = 0;
    for (;;) {
        if (got == bytes.size()) {
            const qint64 grown = std::min(limit, std::max<qint64>(got * 2, std::min(size_ + 1, limit)));
            if (grown <= got) break;
            bytes.resize(grown);
        }
        const ssize_t n = ::read(fd_, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem_ = systemWords(errno);
            return std::nullopt;
        }
        if (n == 0) break;
        got += n;
    }
    if (got > maxBytes) return over();
    bytes.resize(got);
    return bytes;
}

std::optional<QString> RegularFile::sha256Hex(qint64 maxBytes, const std::atomic<bool>* stop) {
    if (fd_ < 0) return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (stop && stop->load()) {
            problem_ = QStringLiteral("the reading was stopped");
            return std::nullopt;
        }
        const ssize_t n = ::read(fd_, chunk.data(), size_t(chunk.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            fail(errno);
            return std::nullopt;
        }
        if (n == 0) break;
        total += n;
        if (total > maxBytes) {
            tooLarge_ = true;
            problem_ = QStringLiteral("it is larger than %1 bytes").arg(maxBytes);
            return std::nullopt;
        }
        hash.addData(QByteArrayView(chunk.constData(), n));
    }
    return QString::fromLatin1(hash.result().toHex());
}

bool RegularFile::append(const QByteArray& bytes) {
    if (fd_ < 0) return false;
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of nothing has no errno of its own; the disk is what stops it.
            problem_ = systemWords(n < 0 ? errno : ENOSPC);
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

}  // namespace zv
