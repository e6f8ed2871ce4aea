/*
 * Finds, stores and creates the folder for captures and hands out an unused file path in it.
 * Reading prefers the stored folder, then the resolver's default, then a fixed fallback.
 * Generating a path first makes sure the folder exists, then builds a name from the time and
 * numbers it until no entry is in the way. Failures leave as the capture tools' own exceptions,
 * with the system's or the store's text inside.
 */
#include "features/capture_tools/domain/usecases/manage_media_directory_usecase.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>

#include "core/errors/app_errors.h"
#include "core/preferences/preference_store.h"
#include "features/capture_tools/domain/exceptions/capture_tools_exceptions.h"

namespace zv {

namespace {

const QString kFallbackMediaDirectory = QStringLiteral("/tmp");

// Carries a failed check out of the path search; generateMediaFilePath wraps it in a
// MediaDirectoryException.
class MediaFileSystemError : public AppError {
public:
    using AppError::AppError;
    QString toText() const override { return message(); }
};

// Taken: any entry but a folder, a link (even a dangling one) included, since a file written
// there would land wherever the link points.
bool isTakenMediaPath(const QString& path) {
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &info) == 0) return !S_ISDIR(info.st_mode);
    // Only a missing entry counts as free. Treating other errors as taken could keep the numbering
    // loop running without end, as each further name may fail the same way.
    if (errno == ENOENT) return false;
    // Copied at once, because the calls that build the message may change errno.
    const int error = errno;
    throw MediaFileSystemError(
        QStringLiteral("Cannot check %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

}  // namespace

// An empty clock is replaced by the system's; passing one makes the generated names predictable.
ManageMediaDirectoryUseCase::ManageMediaDirectoryUseCase(StoreGetter store, DefaultResolver resolveDefault,
                                                         Now now)
    : store_(std::move(store)),
      resolveDefault_(std::move(resolveDefault)),
      now_(now ? std::move(now) : Now([] { return QDateTime::currentDateTime(); })) {}

QString ManageMediaDirectoryUseCase::getCurrentDirectory() const {
    try {
        const std::optional<QString> stored = store_().getString(QString::fromLatin1(kMediaDirectoryKey));
        // A chosen folder that has gone falls back to the default; the choice stays stored.
        if (stored && !stored->isEmpty() && QFileInfo(*stored).isDir()) return *stored;
        // A failing resolver ends in the fallback folder instead of an error, so the outer
        // handlers are left with failures from reading the store.
        try {
            return resolveDefault_();
        } catch (...) {
            return kFallbackMediaDirectory;
        }
    } catch (const CaptureToolsException&) {
        throw;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        throw MediaDirectoryException(QStringLiteral("Failed to get media directory: ") + errorText(failure),
                                      failure);
    }
}

void ManageMediaDirectoryUseCase::setDirectory(const QString& path) const {
    try {
        // Checked before the write, so a path that is no folder never replaces the stored choice.
        if (!QFileInfo(path).isDir()) {
            throw MediaDirectoryValidationException(QStringLiteral("Directory does not exist: ") + path);
        }
        // The store reports a refusal by its return value; throwing makes the caller hear of it.
        if (!store_().setString(QString::fromLatin1(kMediaDirectoryKey), path)) {
            throw PlainException(QStringLiteral("The preference store refused the media directory."));
        }
    } catch (const CaptureToolsException&) {
        throw;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        throw MediaDirectoryException(QStringLiteral("Failed to set media directory: ") + errorText(failure),
                                      failure);
    }
}

void ManageMediaDirectoryUseCase::createMediaDirectory(const QString& directory) {
    // A folder that already exists keeps its permissions.
    if (QFileInfo(directory).isDir()) return;
    // Snapshots show whatever the camera sees: a folder made here is readable by the user alone.
    const QString absolute = QDir::cleanPath(QDir(directory).absolutePath());
    QStringList missing;
    // Climbs to the nearest existing ancestor. If /home/u exists, /home/u/a/b collects b, then
    // puts a before it, so parents are created first.
    for (QString path = absolute; !QFileInfo::exists(path);) {
        missing.prepend(path);
        const QString parent = QFileInfo(path).path();
        // The root is its own parent; without this the climb could not end there.
        if (parent == path) break;
        path = parent;
    }
    for (const QString& path : missing) {
        // Made one by one so that new parents get the owner-only mode too. EEXIST is accepted
        // because another process may have created the folder meanwhile, or a dangling link may
        // stand there; the stat below decides whether it is a folder.
        if (::mkdir(QFile::encodeName(path).constData(), S_IRWXU) == 0 || errno == EEXIST) continue;
        const int error = errno;
        throw MediaDirectoryException(QStringLiteral("Failed to create directory: ") + directory +
                                      QStringLiteral(" - ") + QString::fromLocal8Bit(std::strerror(error)));
    }
    // The system's own reason where it has one (a link that leads round in a loop: "Too many levels of
    // symbolic links"); "Not a directory" only for something that is there and is no folder.
    struct stat info {};
    const int error = ::stat(QFile::encodeName(directory).constData(), &info) != 0 ? errno
                      : S_ISDIR(info.st_mode)                                      ? 0
                                                                                   : ENOTDIR;
    if (error != 0) {
        throw MediaDirectoryException(QStringLiteral("Failed to create directory: ") + directory +
                                      QStringLiteral(" - ") + QString::fromLocal8Bit(std::strerror(error)));
    }
}

QString ManageMediaDirectoryUseCase::generateMediaFilePath(const QString& directory, MediaType type,
                                                           std::optional<QString> extensionOverride) const {
    try {
        createMediaDirectory(directory);
        QString extension;
        if (extensionOverride && !extensionOverride->isEmpty()) {
            QString bare = *extensionOverride;
            // One leading dot is dropped, so "png" and ".png" both become ".png".
            if (bare.startsWith(u'.')) bare.remove(0, 1);
            extension = QStringLiteral(".") + bare;
        } else {
            extension = type == MediaType::video ? QStringLiteral(".avi") : QStringLiteral(".jpg");
        }
        QString stamp = now_().toString(Qt::ISODateWithMs);
        stamp.replace(u':', u'-').replace(u'.', u'-');
        // Cuts off the milliseconds: "2024-05-06T07:08:09.123" becomes "2024-05-06T07-08-09",
        // without colons or dots. Files of the same second therefore share a base name.
        stamp.truncate(19);
        const QString base =
            (type == MediaType::video ? QStringLiteral("video_") : QStringLiteral("image_")) + stamp;
        const QDir folder(directory);
        QString path = folder.filePath(base + extension);
        // The first name has no number; later ones in that second get _1, _2 and so on. Nothing is
        // created at the path, so it is known to be free just at the moment of the check.
        for (int n = 1; isTakenMediaPath(path); ++n) {
            path = folder.filePath(base + QStringLiteral("_") + QString::number(n) + extension);
        }
        return path;
    } catch (const CaptureToolsException&) {
        // Keeps the message of createMediaDirectory from getting a second prefix.
        throw;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        throw MediaDirectoryException(
            QStringLiteral("Failed to generate media file path: ") + errorText(failure), failure);
    }
}

}  // namespace zv
