/*
 * Identifies the workspace tabs and gives each a list entry, a text name and a hash, so that a
 * surface can serve as a key and appear in object names.
 */
#pragma once

#include <array>
#include <cstddef>

#include <QString>

namespace zv {

// One surface per workspace tab.
enum class WorkspaceSurfaceId { settings, tools, labs };

inline constexpr std::array<WorkspaceSurfaceId, 3> allWorkspaceSurfaceIds{
    WorkspaceSurfaceId::settings, WorkspaceSurfaceId::tools, WorkspaceSurfaceId::labs};

// Value names appear in widget keys and texts.
inline QString valueName(WorkspaceSurfaceId id) {
    switch (id) {
        case WorkspaceSurfaceId::settings:
            return QStringLiteral("settings");
        case WorkspaceSurfaceId::tools:
            return QStringLiteral("tools");
        case WorkspaceSurfaceId::labs:
            return QStringLiteral("labs");
    }
    return {};
}

// With seed 0 the hashes are 0, 1 and 2; under one seed two different surfaces never collide.
inline std::size_t qHash(WorkspaceSurfaceId id, std::size_t seed = 0) noexcept {
    return seed ^ static_cast<std::size_t>(id);
}

}  // namespace zv
