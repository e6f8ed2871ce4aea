#pragma once

#include <functional>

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

// Opens the folder's file: address with the platform's address launcher.
class UrlMediaDirectoryLauncher : public MediaDirectoryLauncher {
public:
    // canLaunch / launch default to QDesktopServices.
    explicit UrlMediaDirectoryLauncher(std::function<bool(const QUrl&)> canLaunch = {},
                                       std::function<bool(const QUrl&)> launch = {});
    bool open(const QString& path) override;

private:
    std::function<bool(const QUrl&)> canLaunch_;
    std::function<bool(const QUrl&)> launch_;
};

}  // namespace zv
