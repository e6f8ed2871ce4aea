/*
 * Steps one drag through its phases: a start records the dragged panel and its origin, hover and
 * leave change the place it points at, and a commit hands the move to the layout before going
 * idle. Hover and leave do nothing unless a drag is active.
 */
#include "features/workspace_layout/presentation/providers/workspace_drag_notifier.h"

#include <QPointer>

namespace zv {

void WorkspaceDragNotifier::startDrag(WorkspacePanelId panelId, const WorkspaceDropIntent& afterIntent,
                                      const WorkspaceDropBefore& beforeIntent, double height) {
    WorkspaceDragState next;
    next.phase = WorkspaceDragPhase::dragging;
    next.draggedPanelId = panelId;
    next.hoveredIntent = WorkspaceDropIntent(beforeIntent);
    next.draggedPanelHeight = height;
    next.originBeforeIntent = beforeIntent;
    next.originAfterIntent = afterIntent;
    setState(next);
}

void WorkspaceDragNotifier::hover(const WorkspaceDropIntent& intent) {
    // A repeated hover sets no new state. Hovering the origin's before intent right after the
    // start also stops here, so the phase stays dragging.
    if (!state().isActive() || state().hoveredIntent == intent) return;
    setState(state().copyWith(intent, WorkspaceDragPhase::hovering));
}

void WorkspaceDragNotifier::leave(const WorkspaceDropIntent& intent) {
    // A leave that arrives after the next target was already hovered no longer matches and must
    // not wipe out the newer place.
    if (!state().isActive() || state().hoveredIntent != intent) return;
    const auto& origin = state().originBeforeIntent;
    setState(state().copyWith(origin ? std::optional<WorkspaceDropIntent>(*origin) : std::nullopt,
                              WorkspaceDragPhase::dragging, !origin.has_value()));
}

void WorkspaceDragNotifier::commit(const WorkspaceDropIntent& intent) {
    if (!state().isActive()) {
        cancel();
        return;
    }
    // Copied out because the state it comes from is replaced before the move runs.
    const auto panel = *state().draggedPanelId;
    setState(state().copyWith(intent, WorkspaceDragPhase::committing));
    // Listeners of the layout may release this notifier while the move runs.
    QPointer<WorkspaceDragNotifier> alive(this);
    try {
        layout_.movePanel(intent, panel);
    } catch (...) {
        if (alive) setState(WorkspaceDragState::idle());
        throw;
    }
    if (alive) setState(WorkspaceDragState::idle());
}

void WorkspaceDragNotifier::cancel() { setState(WorkspaceDragState::idle()); }

}  // namespace zv
