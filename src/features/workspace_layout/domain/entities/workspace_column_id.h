/*
 * Tells a board's two columns apart and turns either one into its text name.
 */
#pragma once

#include <QString>

namespace zv {

enum class WorkspaceColumnId { primary, secondary };

inline QString valueName(WorkspaceColumnId id) {
    return id == WorkspaceColumnId::primary ? QStringLiteral("primary") : QStringLiteral("secondary");
}

}  // namespace zv
