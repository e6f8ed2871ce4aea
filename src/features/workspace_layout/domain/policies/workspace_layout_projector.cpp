/*
 * Works out what to draw for a board. It narrows the available panels to those on the board,
 * filters each column by availability and visibility, then picks one of three outcomes from the
 * viewport mode and from whether the secondary column still shows anything. The board is only
 * read, so columns stacked for a small viewport separate again when there is room.
 */
#include "features/workspace_layout/domain/policies/workspace_layout_projector.h"

namespace zv {

namespace {

std::vector<WorkspacePanelId> visibleOf(const WorkspaceColumn& column, const WorkspacePanelIdSet& available,
                                        const WorkspacePanelIdSet& hidden) {
    std::vector<WorkspacePanelId> out;
    for (auto id : column.panelIds()) {
        if (available.contains(id) && !hidden.contains(id)) out.push_back(id);
    }
    return out;
}

}  // namespace

WorkspaceLayoutProjection WorkspaceLayoutProjector::call(const WorkspacePanelIdSet& availablePanelIds,
                                                         const WorkspaceBoard& board,
                                                         const WorkspacePanelIdSet& hiddenPanelIds,
                                                         WorkspaceViewportMode viewportMode) const {
    // Collected in board order. Hidden panels stay in this set; only the column lists drop them.
    std::vector<WorkspacePanelId> availableOnBoard;
    for (auto id : board.allPanelIds()) {
        if (availablePanelIds.contains(id)) availableOnBoard.push_back(id);
    }
    const WorkspacePanelIdSet available(availableOnBoard);
    auto primary = visibleOf(board.primary(), available, hiddenPanelIds);
    auto secondary = visibleOf(board.secondary(), available, hiddenPanelIds);

    WorkspaceLayoutProjection p;
    p.availablePanelIds = available;
    if (viewportMode == WorkspaceViewportMode::singleColumn) {
        // The secondary panels go below the primary ones: [ospProfile, cameraFormat] and
        // [propertyControls] become one list of three, and secondaryPanelIds stays empty.
        primary.insert(primary.end(), secondary.begin(), secondary.end());
        p.primaryPanelIds = std::move(primary);
        p.renderMode = WorkspaceRenderMode::singleColumn;
        p.isDragEnabled = false;
        p.showsPreviewSecondaryDropTarget = false;
    } else if (!secondary.empty()) {
        p.primaryPanelIds = std::move(primary);
        p.secondaryPanelIds = std::move(secondary);
        p.renderMode = WorkspaceRenderMode::dualColumn;
        p.isDragEnabled = true;
        p.showsPreviewSecondaryDropTarget = false;
    } else {
        // There is room for two columns but the secondary one shows nothing, because it is empty
        // or all its panels are hidden or unavailable. One column is drawn, and the preview flag
        // asks for a drop target so that a panel can still be dragged across.
        p.primaryPanelIds = std::move(primary);
        p.renderMode = WorkspaceRenderMode::singleColumn;
        p.isDragEnabled = true;
        p.showsPreviewSecondaryDropTarget = true;
    }
    return p;
}

}  // namespace zv
