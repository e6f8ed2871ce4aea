#pragma once

#include <optional>

#include <QString>

#include "features/capture_tools/domain/entities/capture_media_formats.h"

namespace zv {

struct SnapshotRequest {
    // Where the image is to end up; nothing may exist there yet.
    QString outputPath;
    SavedImageFormat imageFormat = SavedImageFormat::jpg;
};

struct SnapshotResult {
    QString path;
    SavedImageFormat imageFormat = SavedImageFormat::jpg;
    int width = 0;
    int height = 0;
    int pixelFormat = 0;
    // What did not go as asked although the image was saved (a raw snapshot's description that
    // could not be written), as a sentence for the user.
    std::optional<QString> note;
    // The description the sink wrote beside a raw snapshot (a file of its own, made for it).
    std::optional<QString> descriptionPath;

    friend bool operator==(const SnapshotResult&, const SnapshotResult&) = default;
};

}  // namespace zv
