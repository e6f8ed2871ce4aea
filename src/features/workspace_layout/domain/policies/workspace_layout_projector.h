/*
 * Turns a board and its viewing conditions into a plain value that says which panels go in which
 * column and whether dragging is on. The projector holds no state, so equal inputs give equal
 * projections.
 */
#pragma once

#include <vector>

#include "features/workspace_layout/domain/entities/workspace_board.h"
#include "features/workspace_layout/domain/entities/workspace_panel_id_set.h"
#include "features/workspace_layout/domain/policies/workspace_responsive_policy.h"

namespace zv {

// What is drawn for one board, its hidden panels, the available panels and the viewport.
struct WorkspaceLayoutProjection {
    std::vector<WorkspacePanelId> primaryPanelIds;
    // Empty whenever renderMode is singleColumn.
    std::vector<WorkspacePanelId> secondaryPanelIds;
    WorkspaceRenderMode renderMode = WorkspaceRenderMode::singleColumn;
    bool isDragEnabled = false;
    // True only together with isDragEnabled, when the viewport allows two columns but no secondary
    // panel is visible.
    bool showsPreviewSecondaryDropTarget = false;
    // Includes hidden panels, and compares without regard to order, unlike the two column lists.
    WorkspacePanelIdSet availablePanelIds;
    friend bool operator==(const WorkspaceLayoutProjection&, const WorkspaceLayoutProjection&) = default;
};

class WorkspaceLayoutProjector {
public:
    WorkspaceLayoutProjection call(const WorkspacePanelIdSet& availablePanelIds, const WorkspaceBoard& board,
                                   const WorkspacePanelIdSet& hiddenPanelIds,
                                   WorkspaceViewportMode viewportMode) const;
};

}  // namespace zv
