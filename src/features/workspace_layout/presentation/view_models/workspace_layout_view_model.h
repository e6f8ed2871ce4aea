/*
 * Joins the result of the layout projector with the layout state into one comparable value. The
 * mapper holds no state of its own and decides nothing: it copies the projection's fields and adds
 * the collapsed panels from the state.
 */
#pragma once

#include <vector>

#include "features/workspace_layout/domain/entities/workspace_surface_id.h"
#include "features/workspace_layout/domain/policies/workspace_layout_projector.h"
#include "features/workspace_layout/presentation/state/workspace_layout_state.h"

namespace zv {

// Key of the projection and view-model providers.
struct WorkspaceLayoutViewModelArgs {
    WorkspaceSurfaceId surfaceId;
    WorkspaceViewportMode viewportMode;
    friend bool operator==(const WorkspaceLayoutViewModelArgs&,
                           const WorkspaceLayoutViewModelArgs&) = default;
};

struct WorkspaceLayoutViewModel {
    std::vector<WorkspacePanelId> primaryPanelIds;
    std::vector<WorkspacePanelId> secondaryPanelIds;
    // A default-constructed view model is a single column with dragging switched off.
    WorkspaceRenderMode renderMode = WorkspaceRenderMode::singleColumn;
    bool isDragEnabled = false;
    bool showsPreviewSecondaryDropTarget = false;
    WorkspacePanelIdSet availablePanelIds;
    // Comes from the layout state because the projector is not given the collapsed panels.
    WorkspacePanelIdSet collapsedPanelIds;
    friend bool operator==(const WorkspaceLayoutViewModel&, const WorkspaceLayoutViewModel&) = default;
};

class WorkspaceLayoutViewModelMapper {
public:
    WorkspaceLayoutViewModel map(const WorkspaceLayoutProjection& projection,
                                 const WorkspaceLayoutState& state) const {
        // Filled by position, so the order must follow the struct's fields; the two id lists, the
        // two flags and the two id sets each share a type, and swapping them would compile.
        return WorkspaceLayoutViewModel{projection.primaryPanelIds,
                                        projection.secondaryPanelIds,
                                        projection.renderMode,
                                        projection.isDragEnabled,
                                        projection.showsPreviewSecondaryDropTarget,
                                        projection.availablePanelIds,
                                        state.collapsedPanelIds()};
    }
};

}  // namespace zv
