#pragma once

#include "features/workspace_layout/domain/entities/workspace_board.h"
#include "features/workspace_layout/domain/entities/workspace_drop_intent.h"

namespace zv {

// Moves one panel to the place an intent names. Returns the given instance when nothing changes;
// throws a WorkspaceLayoutFailure before building anything otherwise.
class MoveWorkspacePanel {
public:
    WorkspaceBoardPtr call(const WorkspaceBoardPtr& board, const WorkspaceDropIntent& intent,
                           WorkspacePanelId panelId) const;
    WorkspaceBoardPtr operator()(const WorkspaceBoardPtr& board, const WorkspaceDropIntent& intent,
                                 WorkspacePanelId panelId) const {
        return call(board, intent, panelId);
    }
};

}  // namespace zv
