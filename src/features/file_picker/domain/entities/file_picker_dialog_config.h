/*
 * Describes one picker dialog as a plain value: its mode, texts, starting folder, filter and size.
 */
#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "features/file_picker/domain/entities/file_picker_mode.h"

namespace zv {

struct FilePickerDialogConfig {
    FilePickerMode mode = FilePickerMode::selectFile;
    QString title;
    std::optional<QString> initialDirectory;
    std::optional<QStringList> allowedExtensions;  // without the dot
    std::optional<QString> defaultFileName;        // save mode
    double width = 650;
    double height = 400;

    // Folder mode hides the extension info even if a list is set, and an empty list counts as no
    // filter.
    bool showsExtensionInfo() const {
        return (mode == FilePickerMode::selectFile || mode == FilePickerMode::saveFile) &&
               allowedExtensions && !allowedExtensions->isEmpty();
    }

    bool operator==(const FilePickerDialogConfig&) const = default;
};

}  // namespace zv
