#pragma once

#include <memory>

#include "core/state/state_notifier.h"
#include "features/workspace_layout/presentation/providers/workspace_layout_notifier.h"
#include "features/workspace_layout/presentation/state/workspace_drag_state.h"

namespace zv {

// Follows one drag-and-drop gesture on a surface.
class WorkspaceDragNotifier : public StateNotifier<WorkspaceDragState> {
public:
    // The layout lasts for the run, longer than any drag.
    explicit WorkspaceDragNotifier(WorkspaceLayoutNotifier& layout, QObject* parent = nullptr)
        : StateNotifier<WorkspaceDragState>(WorkspaceDragState::idle(), parent), layout_(layout) {}

    void startDrag(WorkspacePanelId panelId, const WorkspaceDropIntent& afterIntent,
                   const WorkspaceDropBefore& beforeIntent, double height);
    void hover(const WorkspaceDropIntent& intent);
    void leave(const WorkspaceDropIntent& intent);
    // Runs the move to its end before returning, so a second drop cannot interleave; the drag is idle
    // afterwards even when the move throws, and the move's failure reaches the caller.
    void commit(const WorkspaceDropIntent& intent);
    void cancel();

private:
    WorkspaceLayoutNotifier& layout_;
};

}  // namespace zv
