#pragma once

#include "features/workspace_layout/domain/entities/workspace_panel_id.h"

namespace zv {

// A widget that takes part in a panel drag; the drag session finds it under the pointer.
class WorkspaceDropTarget {
public:
    virtual ~WorkspaceDropTarget() = default;
    virtual bool canAcceptPanel(WorkspacePanelId panel) const = 0;
    // The pointer arrived over the target.
    virtual void panelEntered(WorkspacePanelId panel) { panelMoved(panel); }
    // Every pointer move over the target while it accepts.
    virtual void panelMoved(WorkspacePanelId panel) = 0;
    virtual void panelLeft(WorkspacePanelId panel) = 0;
    virtual void panelDropped(WorkspacePanelId panel) = 0;
};

}  // namespace zv
