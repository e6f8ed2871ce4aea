/*
 * Packs the files picked for a model template, together with a generated JSON manifest, into a zip
 * inside a temporary folder. build checks the picked paths and makes the manifest on the caller's
 * thread, then a worker thread writes the archive, streaming each file in pieces. Errors on the
 * worker travel back as an exception_ptr, and build rethrows them after removing the folder. On
 * success the caller gets the archive's path and a callback that deletes the folder.
 */
#include "features/bralix/data/services/bralix_model_package_builder.h"

#include <archive_entry.h>
#include <cerrno>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QList>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <archive.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/utils/file_utils.h"
#include "core/utils/regular_file.h"

namespace zv {

namespace {

// Frees the output's state too when a write has failed: libarchive frees it only when the archive
// is closed, and its free skips the close once a write has failed. A second close does nothing.
int closeAndFreeArchive(archive* a) {
    archive_write_close(a);
    return archive_write_free(a);
}

using ArchiveHandle = std::unique_ptr<archive, int (*)(archive*)>;

// One file to pack: archiveName is its name inside the zip, path is where it is read from on disk.
struct PackageEntrySource {
    QString archiveName;
    QString path;
};

// The reason belongs to the archive, so it is copied into a QString before the throw unwinds and
// the handle frees the archive.
[[noreturn]] void failArchive(archive* a, const QString& archivePath) {
    const char* reason = archive_error_string(a);
    throw FileSystemException(reason ? QString::fromUtf8(reason) : QStringLiteral("Cannot write archive"),
                              archivePath);
}

// A regular-file entry of size bytes, mode 0644, stamped now.
void writePackageEntryHeader(archive* a, const QString& name, qint64 size, const QString& archivePath) {
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
    const QByteArray utf8 = name.toUtf8();
    archive_entry_set_pathname_utf8(entry.get(), utf8.constData());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    // The size is declared before any data, so the caller must then write exactly this many bytes.
    archive_entry_set_size(entry.get(), size);
    archive_entry_set_mtime(entry.get(), std::time(nullptr), 0);
    // Anything but ARCHIVE_OK counts as failure, a mere warning included.
    if (archive_write_header(a, entry.get()) != ARCHIVE_OK) failArchive(a, archivePath);
}

void writePackageEntryData(archive* a, const char* data, qint64 size, const QString& archivePath) {
    // A short write is a failure as well as an error code; an empty entry needs no data call.
    if (size > 0 && archive_write_data(a, data, size_t(size)) != la_ssize_t(size))
        failArchive(a, archivePath);
}

// The file is read in pieces, never whole. A picked file swapped for a FIFO or a device since it
// was picked is refused naming its kind instead of holding the packaging (and the program's exit,
// which waits for the worker) for good.
void streamFileIntoPackage(archive* a, const PackageEntrySource& source, const QString& archivePath) {
    RegularFile file = RegularFile::openForReading(source.path);
    if (!file.isOpen()) {
        throw FileSystemException(
            QStringLiteral("Cannot open file: ") +
                (file.isMissing() ? QStringLiteral("it does not exist") : file.problem()),
            source.path);
    }
    // The size is read once and rules the whole entry: bytes appended to the file afterwards are
    // left out, and a file that has shrunk fails in the loop below.
    const qint64 size = file.size();
    writePackageEntryHeader(a, source.archiveName, size, archivePath);
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    qint64 left = size;
    while (left > 0) {
        // Asks for no more than what is left: a file of 150000 bytes is read as 65536, 65536 and
        // 18928, if each read is filled. A shorter read is fine, as left drops only by n.
        const ssize_t n =
            ::read(file.descriptor(), buffer.data(), size_t(std::min<qint64>(left, buffer.size())));
        // A read interrupted by a signal before it got any data is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended before its declared size, which would leave the entry
        // incomplete.
        if (n <= 0) throw FileSystemException(QStringLiteral("Cannot read file"), source.path);
        writePackageEntryData(a, buffer.constData(), n, archivePath);
        left -= n;
    }
}

void writePackageArchive(const QString& archivePath, const QByteArray& manifest,
                         const QList<PackageEntrySource>& files) {
    const QByteArray nativePath = QFile::encodeName(archivePath);
    // O_EXCL makes the call fail if the path already exists, so nothing is overwritten and no link
    // is followed there.
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw FileSystemException(QStringLiteral("Cannot create file"), archivePath);
    // Closed exactly once, whatever happens on the way.
    struct FdCloser {
        // Declared before the archive handle and so destroyed after it: when an exception unwinds,
        // closing the archive may still write to an open descriptor. libarchive does not close a
        // descriptor it was given.
        int fd;
        ~FdCloser() {
            if (fd >= 0) ::close(fd);
        }
    } closer{fd};

    ArchiveHandle a(archive_write_new(), closeAndFreeArchive);
    // Format and block settings have to be in place before the archive is opened. A last block of
    // 1 byte means that the end of the file is not padded.
    if (archive_write_set_format_zip(a.get()) != ARCHIVE_OK ||
        archive_write_zip_set_compression_deflate(a.get()) != ARCHIVE_OK ||
        archive_write_set_bytes_in_last_block(a.get(), 1) != ARCHIVE_OK ||
        archive_write_open_fd(a.get(), fd) != ARCHIVE_OK) {
        failArchive(a.get(), archivePath);
    }
    writePackageEntryHeader(a.get(), QStringLiteral("manifest.json"), manifest.size(), archivePath);
    writePackageEntryData(a.get(), manifest.constData(), manifest.size(), archivePath);
    for (const PackageEntrySource& source : files) streamFileIntoPackage(a.get(), source, archivePath);
    // Closing writes the zip's central directory, so it can fail like any other write. It is done
    // here because the handle's deleter drops the result of its own close.
    if (archive_write_close(a.get()) != ARCHIVE_OK) failArchive(a.get(), archivePath);
    // Must follow the archive's close, or the last bytes would not be covered by the flush.
    if (::fsync(fd) != 0) throw FileSystemException(QStringLiteral("Cannot flush file"), archivePath);
    // Given up before the close, so that a failing close, which throws, is not followed by a
    // second one on a number that may already be reused.
    closer.fd = -1;
    if (::close(fd) != 0) throw FileSystemException(QStringLiteral("Cannot close file"), archivePath);
}

}  // namespace

// The keys common to all templates come first, then those that depend on the roles of the required
// files. A file with any other role is still packed but adds no key.
nlohmann::ordered_json buildManifest(BralixModelUploadTemplate modelTemplate) {
    const BralixModelUploadTemplateInfo& info = bralixModelUploadTemplateInfo(modelTemplate);
    nlohmann::ordered_json manifest = nlohmann::ordered_json::object();
    manifest["schema_version"] = "1.0";
    manifest["name"] = info.title.toStdString();
    manifest["target"] = "imx95";
    manifest["task"] = info.task.toStdString();
    manifest["format"] = "tflite";
    manifest["adapter"] = info.adapter.toStdString();
    manifest["model"] = "model.tflite";
    // A key set again takes the later value where it first stood (ordered_json keeps its place).
    for (const BralixModelUploadRequiredFile& file : info.requiredFiles) {
        const std::string name = file.archiveName.toStdString();
        if (file.role == QLatin1String("labels")) {
            manifest["labels"] = name;
        } else if (file.role == QLatin1String("detector")) {
            manifest["detector"] = name;
        } else if (file.role == QLatin1String("box_priors")) {
            manifest["box_priors"] = name;
            // A list of pairs that each begin with a string becomes a JSON object, here one with
            // the keys "type" and "box_priors".
            manifest["postprocess"] = {{"type", "ssd_mobilenet_v2_coco_no_postprocess"},
                                       {"box_priors", name}};
        } else if (file.role == QLatin1String("anchors")) {
            manifest["anchors"] = name;
            manifest["postprocess"] = {{"type", "mediapipe_blazeface"}, {"anchors", name}};
        }
    }
    return manifest;
}

// The arguments are taken by value, so the coroutine has its own copies while it is suspended.
QCoro::Task<BralixBuiltModelPackage> BralixModelPackageBuilder::build(
    QMap<QString, QString> selectedFilePaths, BralixModelUploadTemplate modelTemplate) {
    // QTemporaryDir makes the folder with mkdtemp: private to the user (0700).
    auto folder =
        std::make_shared<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/bralix_model_package_XXXXXX"));
    if (!folder->isValid()) {
        throw FileSystemException(
            QStringLiteral("Cannot create temporary directory: ") + folder->errorString(), QDir::tempPath());
    }
    const BralixModelUploadTemplateInfo& info = bralixModelUploadTemplateInfo(modelTemplate);
    // The archive lies inside the folder, so removing the folder removes it too.
    const QString archivePath = folder->path() + QLatin1Char('/') + info.id + QStringLiteral(".zip");

    std::exception_ptr failure;
    try {
        QList<PackageEntrySource> files;
        for (const BralixModelUploadRequiredFile& required : info.requiredFiles) {
            const QString path = selectedFilePaths.value(required.key);
            // A missing key gives an empty path and is caught here along with blanks, before the
            // worker starts. Trimming serves only this check; the path is used as picked.
            if (path.trimmed().isEmpty()) throw StateError(required.label + QStringLiteral(" is required"));
            files.append({required.archiveName, path});
        }
        const QByteArray manifest = QByteArray::fromStdString(buildManifest(modelTemplate).dump());
        // The worker gets copies of all it needs and touches nothing in the coroutine's frame.
        QFuture<std::exception_ptr> writing =
            QtConcurrent::run([archivePath, manifest, files]() -> std::exception_ptr {
                try {
                    writePackageArchive(archivePath, manifest, files);
                } catch (...) {
                    // Returned and not thrown, because QtConcurrent would replace an exception not
                    // derived from QException by QUnhandledException, and the caller would lose
                    // its type.
                    return std::current_exception();
                }
                return nullptr;
            });
        // Suspends without blocking the caller's thread; the worker's failure, or null, joins the
        // same path as those caught below.
        failure = co_await writing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        folder->remove();
        std::rethrow_exception(failure);
    }
    // The callback shares ownership of the folder, and QTemporaryDir deletes its folder when
    // destroyed. The archive therefore lasts until the callback is called or its last copy is
    // gone, so keep it while the path is in use.
    co_return BralixBuiltModelPackage{archivePath, [folder] { folder->remove(); }};
}

}  // namespace zv
