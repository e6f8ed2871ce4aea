#pragma once

#include <QColor>
#include <QIcon>

namespace zv {

enum class FilePickerIcon { folder, file, up, close, error };

// Small line icons of the picker, drawn from built-in vector outlines in the given colour.
QIcon filePickerIcon(FilePickerIcon kind, const QColor& color, int size);

}  // namespace zv
