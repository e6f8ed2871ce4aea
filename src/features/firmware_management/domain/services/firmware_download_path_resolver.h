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
    // The folder, created with its parents when missing, joined with the name.
    QString getFirmwareFilePath(const QString& fileName) const;
    // Removes the private download folders earlier runs left in the folder (an update cut off by a
    // crash or a kill); answers how many. Nothing without HOME or without the folder.
    int removeLeftoverDownloads() const;

private:
    Environment environment_;
};

}  // namespace zv
