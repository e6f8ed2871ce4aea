/*
 * Connects the media folder actions to the desktop: picking goes to the application's own dialog,
 * checking asks the file system about the folder, and opening hands a file address to a launcher.
 * The check and the opening are separate calls, so a caller that wants a reason to show asks for
 * the problem before it opens.
 */
#include "features/capture_tools/data/services/media_directory_port_impls.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QFile>

#include "features/file_picker/presentation/file_picker_dialog_factory.h"

namespace zv {

QCoro::Task<std::optional<QString>> FilePickerMediaDirectoryPicker::pickDirectory(QWidget* context,
                                                                                  QString startFolder) {
    return FilePickerDialogFactory::showDirectoryPicker(container_, context, std::move(startFolder));
}

std::optional<QString> mediaFolderProblem(const QString& path) {
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &info) != 0) {
        // errno is copied first because building the message may change it.
        const int error = errno;
        if (error == ENOENT) {
            return path + QStringLiteral(" does not exist yet; the first snapshot or recording creates it");
        }
        return path + QStringLiteral(" cannot be read (") + QString::fromLocal8Bit(std::strerror(error)) +
               u')';
    }
    if (!S_ISDIR(info.st_mode)) return path + QStringLiteral(" is not a folder");
    // Listing needs read permission and reaching the entries needs search permission, so a folder
    // with mode 0444 fails here for an ordinary owner.
    if (::access(native.constData(), R_OK | X_OK) != 0) {
        const int error = errno;
        return path + QStringLiteral(" cannot be read (") + QString::fromLocal8Bit(std::strerror(error)) +
               u')';
    }
    return std::nullopt;
}

UrlMediaDirectoryLauncher::UrlMediaDirectoryLauncher(std::function<bool(const QUrl&)> canLaunch,
                                                     std::function<bool(const QUrl&)> launch)
    : canLaunch_(canLaunch ? std::move(canLaunch)
                           : [](const QUrl& url) { return url.isValid() && url.isLocalFile(); }),
      launch_(launch ? std::move(launch) : [](const QUrl& url) { return QDesktopServices::openUrl(url); }) {}

bool UrlMediaDirectoryLauncher::open(const QString& path) {
    // An empty path gives an empty address, which the default check refuses.
    const QUrl url = QUrl::fromLocalFile(path);
    if (!canLaunch_(url)) return false;
    return launch_(url);
}

}  // namespace zv
