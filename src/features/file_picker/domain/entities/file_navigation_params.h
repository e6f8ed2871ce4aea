#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include <QHash>
#include <QString>
#include <QStringList>

#include "features/file_picker/domain/entities/navigation_token.h"

namespace zv {

// Key of the navigation state of one file-picker dialog.
struct FileNavigationParams {
    NavigationTokenPtr token;
    std::optional<QStringList> allowedExtensions;  // without the dot, as the caller gave them
    std::optional<QString> initialPath;

    bool operator==(const FileNavigationParams& o) const {
        return token.get() == o.token.get() && allowedExtensions == o.allowedExtensions &&
               initialPath == o.initialPath;
    }
};

}  // namespace zv

template <>
struct std::hash<zv::FileNavigationParams> {
    std::size_t operator()(const zv::FileNavigationParams& p) const noexcept {
        auto mix = [](std::size_t h, std::size_t v) {
            return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
        };
        std::size_t h = std::hash<const void*>{}(p.token.get());
        // An absent list hashes like an empty one.
        h = mix(h, p.allowedExtensions ? qHashRange(p.allowedExtensions->begin(), p.allowedExtensions->end())
                                       : 0);
        return mix(h, p.initialPath ? qHash(*p.initialPath) : 0);
    }
};
