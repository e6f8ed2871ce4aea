/*
 * Unpacks a gzip-compressed tar package into a private folder and finds the installer script in
 * it. extract makes the folder and runs extractDriverPackageArchive on a worker thread, which
 * checks each entry's path before writing and counts entries and bytes against the limits. Links
 * and special entries become empty files instead of being recreated. resolvePackageScript is meant
 * for the finished tree: it looks for the script there, rejects an empty one and makes it
 * executable.
 */
#include "features/camera_driver/data/services/online_driver_package_extractor.h"

#include <archive_entry.h>
#include <exception>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <archive.h>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include "features/camera_driver/domain/exceptions/online_driver_package_exceptions.h"

namespace zv {

namespace {

using DriverArchiveHandle = std::unique_ptr<archive, int (*)(archive*)>;

// Being noreturn, it can end a function that returns a value, as in resolvePackageScript.
[[noreturn]] void failExtraction(const QString& message) {
    throw OnlineDriverPackageExtractionException(message);
}

[[noreturn]] void failArchiveRead(archive* a) {
    const char* reason = archive_error_string(a);
    failExtraction(QStringLiteral("Cannot read driver package: ") +
                   (reason ? QString::fromUtf8(reason) : QStringLiteral("unknown error")));
}

// The raw name is the fallback when libarchive cannot give a UTF-8 one. An entry without any name
// yields an empty string, which the caller then skips like the root.
QString entryNameOf(archive_entry* entry) {
    if (const char* utf8 = archive_entry_pathname_utf8(entry)) return QString::fromUtf8(utf8);
    if (const char* raw = archive_entry_pathname(entry)) return QString::fromUtf8(raw);
    return QString();
}

// The entry's path components below root; absent when it would leave root.
std::optional<QStringList> containedComponents(const QString& name) {
    if (name.startsWith(QLatin1Char('/'))) return std::nullopt;
    QStringList parts;
    // "./a//b" gives a and b. "a/../b" is refused although it would end up inside, so no ".." ever
    // reaches the file system.
    for (const QString& part : name.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) return std::nullopt;
        parts << part;
    }
    return parts;
}

// lstat looks at the path itself, so a link to a folder does not count as a folder.
bool isPlainDirectory(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates the folders of parts below root one by one; each must end up a real folder, never a link.
void makeFolders(const QString& root, const QStringList& parts, const QString& entryName) {
    // Going one level at a time means each folder is verified before the next one is created
    // through it.
    QString path = root;
    for (const QString& part : parts) {
        path += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(path);
        // An existing name is tolerated here, since several entries share parents; the check that
        // follows decides whether it is a folder.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            failExtraction(QStringLiteral("Cannot create folder for package entry: ") + entryName);
        if (!isPlainDirectory(native))
            failExtraction(QStringLiteral("Package entry collides with another entry: ") + entryName);
    }
}

// unpacked is the running total over the whole archive, shared by all calls, so many small files
// meet the same limit as one large file.
void writeEntryFile(archive* a, const QString& path, bool withContent, qint64& unpacked,
                    const OnlineDriverPackageExtractionLimits& limits, const QString& entryName) {
    const QByteArray native = QFile::encodeName(path);
    // Replacing an earlier entry of the same name; O_NOFOLLOW refuses to write through a link.
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0) {
        // Only a regular file gives way to a later entry of the same name; a folder there ends the
        // extraction.
        if (!S_ISREG(st.st_mode))
            failExtraction(QStringLiteral("Package entry collides with another entry: ") + entryName);
        ::unlink(native.constData());
    }
    // The mode is fixed at 0600 and the archive's own permissions are not applied, which is why
    // resolvePackageScript later adds the execute bit.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) failExtraction(QStringLiteral("Cannot write package entry: ") + entryName);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Entries without usable content stop here and leave an empty file, which resolvePackageScript
    // recognises by its size.
    if (!withContent) return;
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int r = archive_read_data_block(a, &block, &size, &offset);
        if (r == ARCHIVE_EOF) break;
        // libarchive gives worse results lower numbers, so warnings pass and failures stop the
        // run.
        if (r < ARCHIVE_WARN) failArchiveRead(a);
        // Counted before writing: with a limit of 1000 and 900 bytes so far, a block of 200 makes
        // 1100 and fails before any of it reaches the disk.
        unpacked += qint64(size);
        if (unpacked > limits.maxUnpackedBytes) {
            failExtraction(
                QStringLiteral("Driver package unpacks to more than %1 bytes.").arg(limits.maxUnpackedBytes));
        }
        // Sparse files come in blocks with gaps between them; seeking to the block's offset keeps
        // the data in its place.
        if (::lseek(fd, offset, SEEK_SET) < 0)
            failExtraction(QStringLiteral("Cannot write package entry: ") + entryName);
        const char* data = static_cast<const char*>(block);
        size_t left = size;
        while (left > 0) {
            const ssize_t n = ::write(fd, data, left);
            if (n <= 0) failExtraction(QStringLiteral("Cannot write package entry: ") + entryName);
            data += n;
            left -= size_t(n);
        }
    }
}

// Whether every step from base down to path is a real folder or file, never a symbolic link.
bool reachedWithoutLinks(const QString& base, const QString& path) {
    // Expects path to lie below base. For "/tmp/x" and "/tmp/x/a/b" it checks "/tmp/x/a" and
    // "/tmp/x/a/b"; base itself is not examined.
    if (path == base) return true;
    const QStringList parts = path.mid(base.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = base;
    for (const QString& part : parts) {
        current += QLatin1Char('/') + part;
        struct stat st {};
        if (::lstat(QFile::encodeName(current).constData(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
    }
    return true;
}

bool isRegularFile(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isWithin(const QString& base, const QString& path) {
    // The added slash keeps "/tmp/ab" from counting as inside "/tmp/a". The root already ends in
    // one and is used as it is.
    return path == base || path.startsWith(base == QLatin1String("/") ? base : base + QLatin1Char('/'));
}

// Works on the text of the path alone: below "/tmp/x", "sub/../install.sh" becomes
// "/tmp/x/install.sh", while "../y/run.sh" becomes "/tmp/y/run.sh" and is refused. Links are not
// seen here, so the caller checks for them separately.
QString resolveSafely(const QString& base, const QString& scriptPath) {
    const QString normalizedBase = QDir::cleanPath(QDir(base).absolutePath());
    const QString joined = QDir::isAbsolutePath(scriptPath)
                               ? QDir::cleanPath(scriptPath)
                               : QDir::cleanPath(normalizedBase + QLatin1Char('/') + scriptPath);
    if (!isWithin(normalizedBase, joined))
        failExtraction(QStringLiteral("Installer script path escapes extraction root: ") + scriptPath);
    return joined;
}

}  // namespace

std::unique_ptr<QTemporaryDir> createDriverExtractFolder() {
    return std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                           QStringLiteral("/qb_online_driver_extract_XXXXXX"));
}

// Throws at the first bad entry and leaves what it has written so far, so cleaning up is left to
// the owner of root.
void extractDriverPackageArchive(const QString& packageFile, const QString& root,
                                 const OnlineDriverPackageExtractionLimits& limits) {
    DriverArchiveHandle a(archive_read_new(), archive_read_free);
    // Just gzip and tar are enabled, so an archive in another format or compression fails as
    // unreadable.
    archive_read_support_filter_gzip(a.get());
    archive_read_support_format_tar(a.get());
    if (archive_read_open_filename(a.get(), QFile::encodeName(packageFile).constData(), 64 * 1024) !=
        ARCHIVE_OK)
        failArchiveRead(a.get());
    int entries = 0;
    qint64 unpacked = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN) failArchiveRead(a.get());
        // Folders and entries for the root count too, because the check comes before any entry is
        // skipped.
        if (++entries > limits.maxEntries)
            failExtraction(
                QStringLiteral("Driver package holds more than %1 entries.").arg(limits.maxEntries));
        const QString name = entryNameOf(entry);
        const std::optional<QStringList> parts = containedComponents(name);
        if (!parts) failExtraction(QStringLiteral("Package entry escapes extraction root: ") + name);
        if (parts->isEmpty()) continue;  // the root itself
        if (archive_entry_filetype(entry) == AE_IFDIR) {
            makeFolders(root, *parts, name);
            continue;
        }
        // Parents are created even if the archive has no entries for them: "a/b/c.txt" alone makes
        // a and a/b.
        makeFolders(root, parts->mid(0, parts->size() - 1), name);
        // A hard link can carry the regular file type, so its link target is tested as well.
        const bool regular =
            archive_entry_filetype(entry) == AE_IFREG && archive_entry_hardlink(entry) == nullptr;
        writeEntryFile(a.get(), root + QLatin1Char('/') + parts->join(QLatin1Char('/')), regular, unpacked,
                       limits, name);
    }
}

QCoro::Task<ExtractedDriverPackage> OnlineDriverPackageExtractor::extract(QString packageFile) const {
    ExtractedDriverPackage package;
    package.folder = extractFolder_();
    if (!package.folder || !package.folder->isValid()) {
        throw OnlineDriverPackageExtractionException(
            QStringLiteral("Cannot create a private extraction folder: ") +
            (package.folder ? package.folder->errorString() : QString()));
    }
    package.root = QDir::cleanPath(QDir(package.folder->path()).absolutePath());
    // Copies for the worker thread, which then needs neither this object nor the coroutine's
    // package.
    const QString root = package.root;
    const OnlineDriverPackageExtractionLimits limits = limits_;
    QFuture<std::exception_ptr> unpacking =
        QtConcurrent::run([packageFile, root, limits]() -> std::exception_ptr {
            try {
                extractDriverPackageArchive(packageFile, root, limits);
            } catch (...) {
                // The exception travels back as a value and is rethrown in the coroutine with its
                // original type.
                return std::current_exception();
            }
            return nullptr;
        });
    const std::exception_ptr failure = co_await unpacking;
    // The folder goes with the package on a failure, so no half-unpacked tree stays behind.
    if (failure) std::rethrow_exception(failure);
    co_return std::move(package);
}

// Tries the script below the root first and then below a single top folder, and returns the first
// match.
QString OnlineDriverPackageExtractor::resolvePackageScript(const QString& root, const QString& scriptPath,
                                                           const QString& packageName) {
    const QString base = QDir::cleanPath(QDir(root).absolutePath());
    std::vector<std::pair<QString, QString>> candidates;  // (base, script)
    candidates.emplace_back(base, resolveSafely(base, scriptPath));
    // Hidden and system entries are listed too, so that a folder counts as the only entry just
    // when nothing else lies beside it.
    const QFileInfoList entries =
        QDir(base).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // Covers packages wrapped in one folder: with "driver-1.2" as the sole entry, "install.sh" is
    // also looked for as "driver-1.2/install.sh".
    if (entries.size() == 1 && entries.first().isDir() && !entries.first().isSymLink()) {
        const QString top = QDir::cleanPath(entries.first().absoluteFilePath());
        if (isWithin(base, top) && top != base) candidates.emplace_back(top, resolveSafely(top, scriptPath));
    }
    for (const auto& candidate : candidates) {
        const QString& script = candidate.second;
        // The first test covers the script itself, the second every folder on the way to it from
        // the root.
        if (!isRegularFile(script) || !reachedWithoutLinks(base, script)) continue;
        QFile file(script);
        // Links and other special entries are unpacked as empty files: bash would run one with exit 0
        // and the installation would look done although nothing was installed.
        if (file.size() == 0) {
            failExtraction(
                QStringLiteral(
                    "Driver package %1 has no installer to run: its entry %2 is not a regular file "
                    "with content (a link, a special entry or an empty file).")
                    .arg(packageName.isEmpty() ? QStringLiteral("(unnamed)") : packageName, scriptPath));
        }
        // Adds to the present permissions instead of replacing them, so the file stays readable
        // and writable for the user.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
        return script;
    }
    failExtraction(QStringLiteral("Installer script not found in package: ") + scriptPath);
}

}  // namespace zv
