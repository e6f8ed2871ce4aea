#pragma once

#include <variant>

#include <QString>

#include "features/workspace_layout/domain/entities/workspace_column_id.h"
#include "features/workspace_layout/domain/entities/workspace_panel_id.h"

namespace zv {

// Drop directly above the anchor panel in the column.
struct WorkspaceDropBefore {
    WorkspaceColumnId columnId;
    WorkspacePanelId anchorPanelId;
    friend bool operator==(const WorkspaceDropBefore&, const WorkspaceDropBefore&) = default;
};

// Drop at the bottom of the column.
struct WorkspaceDropAtColumnEnd {
    WorkspaceColumnId columnId;
    friend bool operator==(const WorkspaceDropAtColumnEnd&, const WorkspaceDropAtColumnEnd&) = default;
};

// Where a dragged panel is to go; the two kinds never compare equal.
using WorkspaceDropIntent = std::variant<WorkspaceDropBefore, WorkspaceDropAtColumnEnd>;

inline WorkspaceColumnId columnIdOf(const WorkspaceDropIntent& intent) {
    return std::visit([](const auto& i) { return i.columnId; }, intent);
}

// For logs and test output.
inline QString describe(const WorkspaceDropIntent& intent) {
    if (const auto* before = std::get_if<WorkspaceDropBefore>(&intent)) {
        return QStringLiteral("WorkspaceDropBefore(%1, %2)")
            .arg(valueName(before->columnId), valueName(before->anchorPanelId));
    }
    return QStringLiteral("WorkspaceDropAtColumnEnd(%1)").arg(valueName(columnIdOf(intent)));
}

}  // namespace zv
