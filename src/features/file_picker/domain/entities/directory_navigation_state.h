#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "features/file_picker/domain/entities/file_system_entry.h"

namespace zv {

// What the folder picker shows. currentPath stays empty until a listing succeeded.
struct DirectoryNavigationState {
    QString currentPath;
    std::vector<FileSystemEntry> directories;
    bool isLoading = true;
    std::optional<QString> error;
    // Why the picker shows another folder than the one it was started in; kept until the next
    // folder is listed.
    std::optional<QString> notice;

    static DirectoryNavigationState initial() { return {}; }

    // Keeps path and list; an error that is not given is cleared.
    DirectoryNavigationState copyWith(std::optional<bool> loading = std::nullopt,
                                      std::optional<QString> newError = std::nullopt) const {
        DirectoryNavigationState next = *this;
        if (loading) next.isLoading = *loading;
        next.error = std::move(newError);
        return next;
    }

    bool operator==(const DirectoryNavigationState&) const = default;
};

}  // namespace zv
