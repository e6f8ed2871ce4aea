#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "features/file_picker/domain/entities/file_system_entry.h"

namespace zv {

// What the file pickers show: folders first, then the files that pass the extension filter.
struct FileNavigationState {
    QString currentPath;
    std::vector<FileSystemEntry> entries;
    std::optional<QStringList> allowedExtensions;  // fixed for the life of the state
    bool isLoading = true;
    std::optional<QString> error;
    std::optional<QString> selectedFilePath;
    // Why the picker shows another folder than the one it was started in; kept until the next
    // folder is listed.
    std::optional<QString> notice;

    static FileNavigationState initial(std::optional<QStringList> extensions) {
        FileNavigationState s;
        s.allowedExtensions = std::move(extensions);
        return s;
    }

    // Keeps path, list, extensions and notice; the loading flag is kept when not given, error and
    // selection are cleared when not given.
    FileNavigationState copyWith(std::optional<bool> loading = std::nullopt,
                                 std::optional<QString> newError = std::nullopt,
                                 std::optional<QString> selection = std::nullopt) const {
        FileNavigationState next = *this;
        if (loading) next.isLoading = *loading;
        next.error = std::move(newError);
        next.selectedFilePath = std::move(selection);
        return next;
    }

    bool operator==(const FileNavigationState&) const = default;
};

}  // namespace zv
