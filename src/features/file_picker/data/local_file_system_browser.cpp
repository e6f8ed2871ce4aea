/*
 * Lists folders and walks up paths with POSIX calls, and turns failures into picker exceptions.
 * Both listing calls go through one coroutine that scans on a pool thread, brings the entries or
 * the caught exception back in a result struct, and only then rethrows with the operation's
 * prefix. Validation errors keep their own text on that way, while operating-system errors gain
 * the prefix and keep their short reason. Finding a parent is pure text work; navigating up also
 * checks on disk that the parent is a folder.
 */
#include "features/file_picker/data/local_file_system_browser.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "core/platform/app_directories.h"
#include "features/file_picker/domain/entities/file_picker_exception.h"

namespace zv {
namespace {

// Carries the outcome across the thread boundary: error is null on success, and entries stays
// empty when the scan threw.
struct ScanResult {
    std::vector<FileSystemEntry> entries;
    std::exception_ptr error;
};

// Follows links, so a link to a folder counts as one. An empty path or a failed stat, for instance
// for lack of permission, gives false.
bool isDirectoryAt(const QString& path) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    return !native.isEmpty() && ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString osErrorText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// Closes the listing on every way out, failures included.
struct DirCloser {
    DIR* dir;
    ~DirCloser() {
        // closedir must not get a null pointer, which is what a failed open leaves here.
        if (dir) ::closedir(dir);
    }
};

// Orders by lower-cased name first; the exact name breaks ties, so names differing only in case
// keep a fixed order. "README" and "readme" tie at first, then "README" wins because "R" sorts
// before "r".
bool nameLess(const FileSystemEntry& a, const FileSystemEntry& b) {
    const QString la = a.name.toLower();
    const QString lb = b.name.toLower();
    if (la != lb) return la < lb;
    return a.name < b.name;
}

std::vector<FileSystemEntry> scanFolder(const QString& path, bool includeFiles,
                                        const std::optional<QStringList>& allowed,
                                        const LocalFileSystemBrowser::DirectoryOpener& opener) {
    // Checked before opening, so a missing folder or a plain file gets the validation message,
    // which later passes through without a prefix.
    if (!isDirectoryAt(path)) {
        throw FileSystemValidationException(QStringLiteral("Directory does not exist: ") + path);
    }
    const QByteArray native = QFile::encodeName(path);
    // Cleared so that an opener returning null without setting errno reports 0, not a leftover
    // from an earlier call.
    errno = 0;
    DirCloser closer{opener(native)};
    if (!closer.dir) {
        // Saved at once, because building the message below may itself change errno.
        const int err = errno;
        throw FileSystemError(
            QStringLiteral("Directory listing failed, path = '%1' (OS Error: %2, errno = %3)")
                .arg(path, osErrorText(err))
                .arg(err),
            osErrorText(err));
    }
    // The root already ends in a separator: "/" gives "/etc", while "/home" becomes "/home/" and
    // gives "/home/user".
    const QString prefix = path.endsWith(u'/') ? path : path + u'/';
    std::vector<FileSystemEntry> folders;
    std::vector<FileSystemEntry> files;
    while (dirent* child = ::readdir(closer.dir)) {
        const char* raw = child->d_name;
        if (std::strcmp(raw, ".") == 0 || std::strcmp(raw, "..") == 0) continue;
        const QString name = QFile::decodeName(raw);
        const QString childPath = prefix + name;
        struct stat st {};
        // stat follows links: a link counts as what it points to; a broken one is skipped.
        if (::stat(QFile::encodeName(childPath).constData(), &st) != 0) continue;
        // Sockets, pipes and devices match neither branch and drop out of the list.
        if (S_ISDIR(st.st_mode)) {
            folders.push_back({name, childPath, true});
        } else if (includeFiles && S_ISREG(st.st_mode) &&
                   LocalFileSystemBrowser::passesExtensionFilter(name, allowed)) {
            files.push_back({name, childPath, false});
        }
    }
    // Folders and files are sorted apart and then joined, so folders come first whatever their
    // names are.
    std::sort(folders.begin(), folders.end(), nameLess);
    std::sort(files.begin(), files.end(), nameLess);
    folders.insert(folders.end(), std::make_move_iterator(files.begin()),
                   std::make_move_iterator(files.end()));
    return folders;
}

// Browser failures pass through; anything else gets the operation's prefix.
[[noreturn]] void rethrowWithPrefix(const std::exception_ptr& error, const QString& prefix) {
    try {
        std::rethrow_exception(error);
    } catch (const FilePickerException&) {
        throw;
    } catch (const FileSystemError& e) {
        // The original error stays attached as the cause, and the system's short reason travels
        // apart from the long message.
        throw FileSystemBrowserException(prefix, errorText(e), std::current_exception(), std::nullopt,
                                         e.reason());
    } catch (const std::exception& e) {
        throw FileSystemBrowserException(prefix, errorText(e), std::current_exception());
    } catch (...) {
        throw FileSystemBrowserException(prefix, QStringLiteral("Unknown error"), std::current_exception());
    }
}

}  // namespace

LocalFileSystemBrowser::LocalFileSystemBrowser(DocumentsLocator documents, DirectoryOpener opener,
                                               HomeLocator home)
    : documents_(std::move(documents)), opener_(std::move(opener)), home_(std::move(home)) {
    // Empty functions are replaced here, so the later calls need no check. The documents locator
    // has no default and is checked when it is used.
    if (!opener_) opener_ = [](const QByteArray& p) { return ::opendir(p.constData()); };
    if (!home_) home_ = &AppDirectories::homeDirectoryPath;
}

QCoro::Task<std::vector<FileSystemEntry>> LocalFileSystemBrowser::list(QString path, bool includeFiles,
                                                                       std::optional<QStringList> allowed,
                                                                       QString failurePrefix) {
    // The lambda copies all it needs, the opener included, so the pool thread does not read the
    // browser object.
    QFuture<ScanResult> future = QtConcurrent::run([path, includeFiles, allowed, opener = opener_] {
        ScanResult r;
        try {
            r.entries = scanFolder(path, includeFiles, allowed, opener);
        } catch (...) {
            // Stored rather than thrown through the future, so the rethrow after the await sees
            // the exact type and can choose the right wording.
            r.error = std::current_exception();
        }
        return r;
    });
    ScanResult result = co_await future;
    if (result.error) rethrowWithPrefix(result.error, failurePrefix);
    co_return std::move(result.entries);
}

QCoro::Task<std::vector<FileSystemEntry>> LocalFileSystemBrowser::listDirectories(QString path) {
    return list(std::move(path), false, std::nullopt, QStringLiteral("Failed to list directories: "));
}

QCoro::Task<std::vector<FileSystemEntry>> LocalFileSystemBrowser::listEntries(
    QString path, std::optional<QStringList> allowed) {
    return list(std::move(path), true, std::move(allowed),
                QStringLiteral("Failed to list directory contents: "));
}

// A missing locator is treated as a failure of the lookup, so the caller gets an exception and not
// an empty path.
QCoro::Task<QString> LocalFileSystemBrowser::getDefaultDirectory() {
    std::exception_ptr error;
    try {
        if (!documents_) throw StateError(QStringLiteral("No documents folder resolver"));
        co_return co_await documents_();
    } catch (...) {
        error = std::current_exception();
    }
    rethrowWithPrefix(error, QStringLiteral("Failed to get default documents directory: "));
}

// A failed lookup ends as an empty string, which callers read as no known home.
QString LocalFileSystemBrowser::homeDirectory() const {
    try {
        return home_();
    } catch (...) {
        return {};
    }
}

// Compares text only, without touching the disk. "/" and "." are each their own parent, so both
// count as the root.
bool LocalFileSystemBrowser::isAtRoot(const QString& path) const { return parentOf(path) == path; }

// Returns the parent's path but does not list it. Both validation errors reach the caller without
// the prefix.
QCoro::Task<QString> LocalFileSystemBrowser::navigateUp(QString path) {
    std::exception_ptr error;
    try {
        const QString parent = parentOf(path);
        if (parent == path) throw FileSystemValidationException(QStringLiteral("Already at root directory"));
        if (!isDirectoryAt(parent))
            throw FileSystemValidationException(QStringLiteral("Parent directory does not exist"));
        co_return parent;
    } catch (...) {
        error = std::current_exception();
    }
    rethrowWithPrefix(error, QStringLiteral("Failed to navigate up: "));
}

// Drops trailing separators, the last segment and the separators before it. "/home/user/" is
// trimmed to "/home/user", its last slash is at 5, and the result is "/home"; "/a//b" has its last
// slash at 3, steps back to 2 and gives "/a".
QString LocalFileSystemBrowser::parentOf(const QString& path) {
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == u'/') --end;  // trailing separators do not count
    const QString trimmed = path.left(end);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    if (slash < 0) return QStringLiteral(".");
    qsizetype cut = slash;
    while (cut > 0 && trimmed.at(cut - 1) == u'/') --cut;
    // Nothing but separators precedes the last segment, as in "/home" with its slash at 0, so the
    // parent is the root and not an empty string.
    if (cut == 0) return QStringLiteral("/");
    return trimmed.left(cut);
}

bool LocalFileSystemBrowser::passesExtensionFilter(const QString& fileName,
                                                   const std::optional<QStringList>& allowed) {
    if (!allowed || allowed->isEmpty()) return true;
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // Only the file's side is lower-cased, so list items must be lower case and without the dot.
    // "Photo.JPG" gives "jpg", "a.tar.gz" gives "gz" and "Makefile" gives "makefile".
    const QString ext = (dot < 0 ? fileName : fileName.mid(dot + 1)).toLower();
    return allowed->contains(ext, Qt::CaseSensitive);
}

}  // namespace zv
