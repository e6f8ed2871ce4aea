#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QString>

#include "features/capture_tools/domain/entities/capture_target.h"

namespace zv {

class PreferenceStore;

// The media folder: the user's choice under "media_directory" while it exists, else the platform
// default; and the names of new media files in it.
class ManageMediaDirectoryUseCase {
public:
    static constexpr const char* kMediaDirectoryKey = "media_directory";

    using StoreGetter = std::function<PreferenceStore&()>;
    // The default folder; may throw, then "/tmp" is used.
    using DefaultResolver = std::function<QString()>;
    using Now = std::function<QDateTime()>;

    ManageMediaDirectoryUseCase(StoreGetter store, DefaultResolver resolveDefault, Now now = {});

    // Throws MediaDirectoryException.
    QString getCurrentDirectory() const;
    // Throws MediaDirectoryValidationException when the folder does not exist, MediaDirectoryException
    // when it cannot be stored.
    void setDirectory(const QString& path) const;
    // A path in the folder where nothing exists yet: "image_" or "video_", the local time as
    // YYYY-MM-DDTHH-MM-SS and the extension, with "_1", "_2", ... before the extension on a clash.
    // A link at a path, dangling or not, counts as taken; a folder does not. Creates a missing
    // folder. Throws MediaDirectoryException.
    QString generateMediaFilePath(const QString& directory, MediaType type,
                                  std::optional<QString> extensionOverride = std::nullopt) const;

    // Creates the folder and every missing folder above it, each private to the user (0700);
    // folders that exist keep their mode. Throws MediaDirectoryException "Failed to create
    // directory: <folder> - <reason>".
    static void createMediaDirectory(const QString& directory);

private:
    StoreGetter store_;
    DefaultResolver resolveDefault_;
    Now now_;
};

}  // namespace zv
