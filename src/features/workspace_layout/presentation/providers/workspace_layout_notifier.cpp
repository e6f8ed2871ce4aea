/*
 * Holds the arrangement of one surface and replaces its state as a whole on each change. Moves go
 * through the use case, while the toggles first check that the panel is on the board and then flip
 * its membership in the collapsed or hidden set.
 */
#include "features/workspace_layout/presentation/providers/workspace_layout_notifier.h"

namespace zv {

WorkspaceLayoutNotifier::WorkspaceLayoutNotifier(WorkspaceSurfaceId surfaceId,
                                                 const CreateDefaultWorkspaceBoard& createDefaultBoard,
                                                 const MoveWorkspacePanel& movePanel, QObject* parent)
    : StateNotifier<WorkspaceLayoutState>(WorkspaceLayoutState(surfaceId, createDefaultBoard.call(surfaceId)),
                                          parent),
      move_(movePanel) {}

void WorkspaceLayoutNotifier::movePanel(const WorkspaceDropIntent& intent, WorkspacePanelId panelId) {
    const auto& current = state().board();
    auto next = move_.call(current, intent, panelId);
    // This compares pointers: the move returns the same instance when nothing changed, and then no
    // new state is set.
    if (next == current) return;
    setState(state().copyWith(std::move(next)));
}

void WorkspaceLayoutNotifier::toggleCollapsed(WorkspacePanelId panelId) {
    ensurePanelExists(panelId);
    setState(state().copyWith(std::nullopt, state().collapsedPanelIds().toggled(panelId)));
}

void WorkspaceLayoutNotifier::toggleVisibility(WorkspacePanelId panelId) {
    ensurePanelExists(panelId);
    // Hiding leaves the panel on the board, so showing it again brings it back at its old place.
    setState(state().copyWith(std::nullopt, std::nullopt, state().hiddenPanelIds().toggled(panelId)));
}

void WorkspaceLayoutNotifier::ensurePanelExists(WorkspacePanelId panelId) const {
    // Runs before any state is set, so a throw leaves the arrangement as it was; hidden panels
    // pass the check.
    if (!state().board()->contains(panelId)) throw WorkspacePanelArgumentError(panelId);
}

}  // namespace zv
