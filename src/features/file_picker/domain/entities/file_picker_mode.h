/*
 * Tells the picker dialog whether to choose a file, a folder or a save path.
 */
#pragma once

namespace zv {

enum class FilePickerMode { selectFile, selectDirectory, saveFile };

}  // namespace zv
