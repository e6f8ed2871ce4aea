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
#include <QSaveFile>

#include <archive.h>
#include <qcoro/qcorofuture.h>

#include "core/errors/app_errors.h"
#include "core/utils/file_utils.h"

namespace zv {

namespace {

constexpr qint64 kLogReadChunk = 256 * 1024;

using LogArchiveHandle = std::unique_ptr<archive, int (*)(archive*)>;

[[noreturn]] void failLogArchive(archive* a, const QString& target) {
    const char* reason = archive_error_string(a);
    throw FileSystemException(reason ? QString::fromUtf8(reason) : QStringLiteral("Cannot write archive"),
                              target);
}

void throwIfExportCancelled(const std::atomic<bool>& cancelled) {
    if (cancelled.load()) throw StateError(QStringLiteral("The export was cancelled."));
}

la_ssize_t writeToSaveFile(archive* a, void* client, const void* buffer, size_t length) {
    auto* file = static_cast<QSaveFile*>(client);
    const qint64 written = file->write(static_cast<const char*>(buffer), qint64(length));
    if (written != qint64(length)) {
        archive_set_error(a, EIO, "%s", file->errorString().toUtf8().constData());
        return -1;
    }
    return la_ssize_t(written);
}

// Opens the file itself, never what a symbolic link in its place points to, and only a regular file.
int openOwnLogFile(const QString& path, struct stat* info) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int cause = errno;
        throw FileSystemException(
            QStringLiteral("Cannot open file: ") + QString::fromLocal8Bit(std::strerror(cause)), path);
    }
    if (::fstat(fd, info) != 0 || !S_ISREG(info->st_mode)) {
        ::close(fd);
        throw FileSystemException(QStringLiteral("Not a regular file"), path);
    }
    return fd;
}

void addLogFileEntry(archive* a, const ApplicationLogArchiveEntry& source, const QDateTime& modified,
                     const QString& target, const std::atomic<bool>& cancelled) {
    struct stat info {};
    const int fd = openOwnLogFile(source.path, &info);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // The file as it was when opened: what the logger appends meanwhile stays out.
    const qint64 size = qint64(info.st_size);

    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
    const QByteArray name = source.name.toUtf8();
    archive_entry_set_pathname_utf8(entry.get(), name.constData());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), size);
    archive_entry_set_mtime(entry.get(), time_t(modified.toSecsSinceEpoch()), 0);
    if (archive_write_header(a, entry.get()) != ARCHIVE_OK) failLogArchive(a, target);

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
        if (archive_write_data(a, buffer.constData(), size_t(n)) != la_ssize_t(n)) failLogArchive(a, target);
        left -= n;
    }
}

}  // namespace

LibarchiveApplicationLogArchiveWriter::LibarchiveApplicationLogArchiveWriter() = default;

LibarchiveApplicationLogArchiveWriter::~LibarchiveApplicationLogArchiveWriter() { cancel(); }

void LibarchiveApplicationLogArchiveWriter::writeArchive(ApplicationLogArchiveRequest& request,
                                                         const std::atomic<bool>& cancelled) {
    const QString& target = request.target;
    if (!QDir().mkpath(request.folder) || !QFileInfo(request.folder).isDir())
        throw FileSystemException(QStringLiteral("Cannot create folder"), request.folder);
    throwIfExportCancelled(cancelled);

    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) throw FileSystemException(out.errorString(), target);
    LogArchiveHandle a(archive_write_new(), archive_write_free);
    if (archive_write_set_format_zip(a.get()) != ARCHIVE_OK ||
        archive_write_zip_set_compression_deflate(a.get()) != ARCHIVE_OK ||
        // Marks every name as UTF-8, whatever the locale of the process.
        archive_write_set_options(a.get(), "zip:hdrcharset=UTF-8") != ARCHIVE_OK ||
        archive_write_set_bytes_per_block(a.get(), 0) != ARCHIVE_OK ||
        archive_write_open2(a.get(), &out, nullptr, writeToSaveFile, nullptr, nullptr) != ARCHIVE_OK) {
        failLogArchive(a.get(), target);
    }
    for (const ApplicationLogArchiveEntry& source : request.entries)
        addLogFileEntry(a.get(), source, request.modified, target, cancelled);
    request.rotationHold.reset();
    if (archive_write_close(a.get()) != ARCHIVE_OK) failLogArchive(a.get(), target);
    throwIfExportCancelled(cancelled);
    // Until here the earlier archive of that name stays as it was.
    if (!out.commit()) throw FileSystemException(out.errorString(), target);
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
    thread_ = std::thread([request = std::move(request), promise = std::move(promise), cancelled]() mutable {
        pthread_setname_np(pthread_self(), "zv-log-export");
        std::exception_ptr failure;
        try {
            writeArchive(request, *cancelled);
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
