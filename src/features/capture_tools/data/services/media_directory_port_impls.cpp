#include "features/capture_tools/data/services/media_directory_port_impls.h"

#include <QDesktopServices>

#include "features/file_picker/presentation/file_picker_dialog_factory.h"

namespace zv {

QCoro::Task<std::optional<QString>> FilePickerMediaDirectoryPicker::pickDirectory(QWidget* context,
                                                                                  QString startFolder) {
    return FilePickerDialogFactory::showDirectoryPicker(container_, context, std::move(startFolder));
}

UrlMediaDirectoryLauncher::UrlMediaDirectoryLauncher(std::function<bool(const QUrl&)> canLaunch,
                                                     std::function<bool(const QUrl&)> launch)
    : canLaunch_(canLaunch ? std::move(canLaunch)
                           : [](const QUrl& url) { return url.isValid() && url.isLocalFile(); }),
      launch_(launch ? std::move(launch) : [](const QUrl& url) { return QDesktopServices::openUrl(url); }) {}

bool UrlMediaDirectoryLauncher::open(const QString& path) {
    const QUrl url = QUrl::fromLocalFile(path);
    if (!canLaunch_(url)) return false;
    return launch_(url);
}

}  // namespace zv
