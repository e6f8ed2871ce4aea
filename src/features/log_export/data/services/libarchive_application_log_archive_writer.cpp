#include "features/log_export/data/services/libarchive_application_log_archive_writer.h"

#include <archive_entry.h>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>

#include <archive.h>
#include <qcoro/qcorofuture.h>

#include "core/errors/app_errors.h"
#include "core/utils/file_utils.h"
#include "core/utils/regular_file.h"

namespace zv {

namespace {

constexpr qint64 kLogReadChunk = 256 * 1024;

// Frees the output's state too when a write has failed: libarchive frees it only when the archive
// is closed, and its free skips the close once a write has failed. A second close does nothing.
int closeAndFreeLogArchive(archive* a) {
    archive_write_close(a);
    return archive_write_free(a);
}

using LogArchiveHandle = std::unique_ptr<archive, int (*)(archive*)>;

void throwIfExportCancelled(const std::atomic<bool>& cancelled) {
    if (cancelled.load()) throw StateError(QStringLiteral("The export was cancelled."));
}

QString systemErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The permission bits a new file gets from this process: 0666 less the umask.
mode_t newFileMode() {
    mode_t mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:")) continue;
            bool ok = false;
            const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok) mask = mode_t(value);
        }
    }
    return 0666 & ~mask;
}

int openHiddenTemporary(const QString& target, QString* path) {
    const QFileInfo info(target);
    QByteArray pattern = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                           QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) *path = QFile::decodeName(pattern);
    return fd;
}

// The archive being written: removed unless it took the target's name.
class TemporaryArchiveFile {
public:
    TemporaryArchiveFile(const QString& target,
                         const LibarchiveApplicationLogArchiveWriter::TemporaryFileOpener& open)
        : target_(target) {
        fd_ = open ? open(target, &path_) : openHiddenTemporary(target, &path_);
        if (fd_ < 0) {
            throw FileSystemException(QStringLiteral("Cannot create the archive: ") + systemErrorText(errno),
                                      target);
        }
    }
    ~TemporaryArchiveFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!committed_) ::unlink(QFile::encodeName(path_).constData());
    }
    TemporaryArchiveFile(const TemporaryArchiveFile&) = delete;
    TemporaryArchiveFile& operator=(const TemporaryArchiveFile&) = delete;

    // All of it, or false with the reason kept.
    bool write(const char* data, size_t length) {
        while (length > 0) {
            const ssize_t n = ::write(fd_, data, length);
            if (n < 0) {
                if (errno == EINTR) continue;
                failure_ = errno;
                return false;
            }
            data += n;
            length -= size_t(n);
        }
        return true;
    }
    // The system's reason for the last failed write, 0 when none failed.
    int failure() const { return failure_; }

    // On the disk, with the permissions a file made by this process gets, under the target's name.
    void commit() {
        struct stat existing {};
        const QByteArray target = QFile::encodeName(target_);
        const mode_t mode =
            ::stat(target.constData(), &existing) == 0 ? (existing.st_mode & 07777) : newFileMode();
        if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) fail(errno);
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) fail(errno);
        if (::rename(QFile::encodeName(path_).constData(), target.constData()) != 0) fail(errno);
        committed_ = true;
    }

    [[noreturn]] void fail(int error) const { throw FileSystemException(systemErrorText(error), target_); }
    const QString& target() const { return target_; }

private:
    QString target_;
    QString path_;
    int fd_ = -1;
    int failure_ = 0;
    bool committed_ = false;
};

// A refused write of the archive is named by the system's own words, whatever libarchive made of
// it; libarchive's message names its own failures.
[[noreturn]] void failLogArchive(archive* a, const TemporaryArchiveFile& out) {
    if (out.failure() != 0) out.fail(out.failure());
    const char* reason = archive_error_string(a);
    throw FileSystemException(reason ? QString::fromUtf8(reason) : QStringLiteral("Cannot write archive"),
                              out.target());
}

la_ssize_t writeToArchiveFile(archive* a, void* client, const void* buffer, size_t length) {
    auto* file = static_cast<TemporaryArchiveFile*>(client);
    if (!file->write(static_cast<const char*>(buffer), length)) {
        archive_set_error(a, file->failure(), "%s", std::strerror(file->failure()));
        return -1;
    }
    return la_ssize_t(length);
}

// Opens the file itself, never what a symbolic link in its place points to, and only a regular file:
// whatever stands in its place is refused naming its kind.
RegularFile openOwnLogFile(const QString& path) {
    RegularFile file = RegularFile::openForReading(path, RegularFile::Links::refuse);
    if (!file.isOpen())
        throw FileSystemException(QStringLiteral("Cannot open file: ") + file.problem(), path);
    return file;
}

void addLogFileEntry(archive* a, const ApplicationLogArchiveEntry& source, const QDateTime& modified,
                     const TemporaryArchiveFile& out, const std::atomic<bool>& cancelled) {
    const RegularFile file = openOwnLogFile(source.path);
    const int fd = file.descriptor();
    // The file as it was when opened: what the logger appends meanwhile stays out.
    const qint64 size = file.size();

    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
    const QByteArray name = source.name.toUtf8();
    archive_entry_set_pathname_utf8(entry.get(), name.constData());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), size);
    archive_entry_set_mtime(entry.get(), time_t(modified.toSecsSinceEpoch()), 0);
    if (archive_write_header(a, entry.get()) != ARCHIVE_OK) failLogArchive(a, out);

    QByteArray buffer(int(kLogReadChunk), Qt::Uninitialized);
    qint64 left = size;
    while (left > 0) {
        throwIfExportCancelled(cancelled);
        const ssize_t n = ::read(fd, buffer.data(), size_t(std::min(left, kLogReadChunk)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int cause = n < 0 ? errno : 0;
            throw FileSystemException(
                cause ? QStringLiteral("Cannot read file: ") + QString::fromLocal8Bit(std::strerror(cause))
                      : QStringLiteral("Cannot read file: it became shorter while it was read"),
                source.path);
        }
        if (archive_write_data(a, buffer.constData(), size_t(n)) != la_ssize_t(n)) failLogArchive(a, out);
        left -= n;
    }
}

}  // namespace

LibarchiveApplicationLogArchiveWriter::LibarchiveApplicationLogArchiveWriter(
    TemporaryFileOpener openTemporary)
    : openTemporary_(std::move(openTemporary)) {}

LibarchiveApplicationLogArchiveWriter::~LibarchiveApplicationLogArchiveWriter() { cancel(); }

void LibarchiveApplicationLogArchiveWriter::writeArchive(ApplicationLogArchiveRequest& request,
                                                         const std::atomic<bool>& cancelled,
                                                         const TemporaryFileOpener& openTemporary) {
    const QString& target = request.target;
    if (!QDir().mkpath(request.folder) || !QFileInfo(request.folder).isDir())
        throw FileSystemException(QStringLiteral("Cannot create folder"), request.folder);
    throwIfExportCancelled(cancelled);

    TemporaryArchiveFile out(target, openTemporary);
    LogArchiveHandle a(archive_write_new(), closeAndFreeLogArchive);
    if (archive_write_set_format_zip(a.get()) != ARCHIVE_OK ||
        archive_write_zip_set_compression_deflate(a.get()) != ARCHIVE_OK ||
        // Marks every name as UTF-8, whatever the locale of the process.
        archive_write_set_options(a.get(), "zip:hdrcharset=UTF-8") != ARCHIVE_OK ||
        archive_write_set_bytes_per_block(a.get(), 0) != ARCHIVE_OK ||
        archive_write_open2(a.get(), &out, nullptr, writeToArchiveFile, nullptr, nullptr) != ARCHIVE_OK) {
        failLogArchive(a.get(), out);
    }
    for (const ApplicationLogArchiveEntry& source : request.entries)
        addLogFileEntry(a.get(), source, request.modified, out, cancelled);
    request.rotationHold.reset();
    if (archive_write_close(a.get()) != ARCHIVE_OK) failLogArchive(a.get(), out);
    throwIfExportCancelled(cancelled);
    // Until here the earlier archive of that name stays as it was.
    out.commit();
}

QCoro::Task<void> LibarchiveApplicationLogArchiveWriter::write(ApplicationLogArchiveRequest request) {
    if (running_) throw StateError(QStringLiteral("An export is already running."));
    joinThread();
    running_ = true;
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    cancelled_ = cancelled;
    QPromise<std::exception_ptr> promise;
    QFuture<std::exception_ptr> done = promise.future();
    promise.start();
    thread_ = std::thread([request = std::move(request), promise = std::move(promise), cancelled,
                           openTemporary = openTemporary_]() mutable {
        pthread_setname_np(pthread_self(), "zv-log-export");
        std::exception_ptr failure;
        try {
            writeArchive(request, *cancelled, openTemporary);
        } catch (...) {
            failure = std::current_exception();
        }
        request.rotationHold.reset();
        promise.addResult(failure);
        promise.finish();
    });
    const std::weak_ptr<int> alive = alive_;
    const std::exception_ptr failure = co_await done;
    if (alive.expired()) throw StateError(QStringLiteral("The export was cancelled."));
    running_ = false;
    // Joined by the next write, a cancel or the destructor: by then the thread has ended, whereas
    // joining now could wait for a busy machine to schedule its last steps.
    if (failure) std::rethrow_exception(failure);
}

void LibarchiveApplicationLogArchiveWriter::cancel() {
    if (cancelled_) cancelled_->store(true);
    joinThread();
}

void LibarchiveApplicationLogArchiveWriter::joinThread() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace zv
