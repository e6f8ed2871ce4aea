#pragma once

#include <functional>
#include <optional>

#include <QUrl>

#include "features/capture_tools/domain/services/media_directory_ports.h"

namespace zv {

class ProviderContainer;

// The application's own folder picker ("Save Directory", 650 by 400).
class FilePickerMediaDirectoryPicker : public MediaDirectoryPicker {
public:
    explicit FilePickerMediaDirectoryPicker(ProviderContainer& container) : container_(container) {}
    QCoro::Task<std::optional<QString>> pickDirectory(QWidget* context, QString startFolder) override;

private:
    ProviderContainer& container_;
};

// Why a media folder cannot be shown, as a sentence's second half: "<path> does not exist yet
// ...", "<path> is not a folder", "<path> cannot be read (<reason>)"; none when it can.
std::optional<QString> mediaFolderProblem(const QString& path);

// Opens the folder's file: address with the platform's address launcher. A launcher that starts
// a file manager answers yes even for a missing folder, so the folder is looked at first.
class UrlMediaDirectoryLauncher : public MediaDirectoryLauncher {
public:
    // canLaunch / launch default to QDesktopServices.
    explicit UrlMediaDirectoryLauncher(std::function<bool(const QUrl&)> canLaunch = {},
                                       std::function<bool(const QUrl&)> launch = {});
    std::optional<QString> problemWith(const QString& path) const override {
        return mediaFolderProblem(path);
    }
    bool open(const QString& path) override;

private:
    std::function<bool(const QUrl&)> canLaunch_;
    std::function<bool(const QUrl&)> launch_;
};

}  // namespace zv
