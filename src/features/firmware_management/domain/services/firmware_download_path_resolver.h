#pragma once

#include <functional>
#include <optional>

#include <QString>

namespace zv {

// Where downloaded firmware is kept: $HOME/.local/share/ZantriViewer/firmware.
class FirmwareDownloadPathResolver {
public:
    // Reads an environment variable; nothing when it is not set.
    using Environment = std::function<std::optional<QString>(const char* name)>;

    explicit FirmwareDownloadPathResolver(Environment environment = {});

    // StateError "HOME environment variable not found." without HOME.
    QString getDownloadDirectoryPath() const;
    // The folder, created with its parents when missing, joined with the name. When it cannot be:
    // StateError "Cannot create the firmware folder: <folder>: <why>", why naming what stands there
    // (whyNoFolder); the update that asked logs it.
    QString getFirmwareFilePath(const QString& fileName) const;
    // Why a folder cannot be made: what stands at it or at one of its parents instead of a folder
    // ("it is a named pipe (FIFO), not a folder", "/home/u/.local is a file, not a folder", "it is a
    // link to nothing, not a folder", "it is a symbolic-link loop, not a folder"), else the
    // system's reason ("Permission denied").
    static QString whyNoFolder(const QString& folder);
    // Removes the private download folders earlier runs left in the folder (an update cut off by a
    // crash or a kill); answers how many. Nothing without HOME or without the folder.
    int removeLeftoverDownloads() const;

private:
    Environment environment_;
};

}  // namespace zv
