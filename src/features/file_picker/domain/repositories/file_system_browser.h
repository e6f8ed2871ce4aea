#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "features/file_picker/domain/entities/file_system_entry.h"

namespace zv {

// Browses the local file system one folder at a time. Failures are FilePickerExceptions.
class FileSystemBrowser {
public:
    virtual ~FileSystemBrowser() = default;

    // Sub-folders of the folder, sorted by name.
    virtual QCoro::Task<std::vector<FileSystemEntry>> listDirectories(QString path) = 0;
    // Sub-folders sorted by name, then the regular files passing the filter, sorted by name.
    virtual QCoro::Task<std::vector<FileSystemEntry>> listEntries(
        QString path, std::optional<QStringList> allowedExtensions) = 0;
    // The user's documents folder.
    virtual QCoro::Task<QString> getDefaultDirectory() = 0;
    // The user's home folder; empty when none is known.
    virtual QString homeDirectory() const = 0;
    // True when the parent of the path is the path itself.
    virtual bool isAtRoot(const QString& path) const = 0;
    // The parent folder of the path.
    virtual QCoro::Task<QString> navigateUp(QString path) = 0;
};

}  // namespace zv
