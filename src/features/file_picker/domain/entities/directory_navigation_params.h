/*
 * Identifies one dialog's navigation by token and starting folder, with a hash that agrees with
 * its equality.
 */
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include <QHash>
#include <QString>

#include "features/file_picker/domain/entities/navigation_token.h"

namespace zv {

// Key of the navigation state of one folder-picker dialog.
struct DirectoryNavigationParams {
    // Compared by address. Holding it keeps that address from being reused while a key exists.
    NavigationTokenPtr token;
    std::optional<QString> initialPath;

    bool operator==(const DirectoryNavigationParams& o) const {
        return token.get() == o.token.get() && initialPath == o.initialPath;
    }
};

}  // namespace zv

template <>
struct std::hash<zv::DirectoryNavigationParams> {
    std::size_t operator()(const zv::DirectoryNavigationParams& p) const noexcept {
        std::size_t h = std::hash<const void*>{}(p.token.get());
        // An absent path hashes as 0; equality still tells it from a given one.
        const std::size_t ph = p.initialPath ? qHash(*p.initialPath) : 0;
        return h ^ (ph + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
};
