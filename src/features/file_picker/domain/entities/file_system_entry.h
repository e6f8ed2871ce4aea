#pragma once

#include <QString>

namespace zv {

// One listed child of a folder.
struct FileSystemEntry {
    QString name;  // last segment of the path
    QString path;  // full path as listed
    bool isDirectory = false;

    bool operator==(const FileSystemEntry&) const = default;
};

}  // namespace zv
