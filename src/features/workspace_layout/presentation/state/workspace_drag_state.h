/*
 * A value snapshot of a drag, replaced as a whole: copyWith derives the next snapshot and the
 * defaulted comparison tells whether two of them differ.
 */
#pragma once

#include <optional>

#include "features/workspace_layout/domain/entities/workspace_drop_intent.h"

namespace zv {

enum class WorkspaceDragPhase { idle, dragging, hovering, committing };

// One drag-and-drop gesture from its start to its drop or cancellation.
struct WorkspaceDragState {
    WorkspaceDragPhase phase = WorkspaceDragPhase::idle;
    std::optional<WorkspacePanelId> draggedPanelId;
    std::optional<WorkspaceDropIntent> hoveredIntent;
    std::optional<double> draggedPanelHeight;
    std::optional<WorkspaceDropBefore> originBeforeIntent;
    // A drop slot whose intent equals this one stays closed and refuses the panel.
    std::optional<WorkspaceDropIntent> originAfterIntent;

    static WorkspaceDragState idle() { return {}; }
    // Judged by the dragged panel alone; phase plays no part.
    bool isActive() const { return draggedPanelId.has_value(); }

    // Keeps the dragged panel, its height and both origins.
    WorkspaceDragState copyWith(std::optional<WorkspaceDropIntent> hovered, WorkspaceDragPhase nextPhase,
                                bool clearHoveredIntent = false) const {
        WorkspaceDragState next = *this;
        next.phase = nextPhase;
        // An empty hovered keeps the old intent, so removing it needs this flag, which wins even
        // when hovered is given.
        if (clearHoveredIntent) {
            next.hoveredIntent.reset();
        } else if (hovered) {
            next.hoveredIntent = hovered;
        }
        return next;
    }

    friend bool operator==(const WorkspaceDragState&, const WorkspaceDragState&) = default;
};

}  // namespace zv
