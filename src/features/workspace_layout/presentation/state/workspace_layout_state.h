/*
 * An arrangement is a value without setters: a change goes through copyWith, which returns a new
 * state, and equality and hash work on the contents.
 */
#pragma once

#include <optional>

#include "features/workspace_layout/domain/entities/workspace_board.h"
#include "features/workspace_layout/domain/entities/workspace_panel_id_set.h"
#include "features/workspace_layout/domain/entities/workspace_surface_id.h"

namespace zv {

// A surface's arrangement for the run: its board, the hidden and the collapsed panels.
class WorkspaceLayoutState {
public:
    // The board must not be null, since comparison and hash dereference it unchecked.
    WorkspaceLayoutState(WorkspaceSurfaceId surfaceId, WorkspaceBoardPtr board,
                         WorkspacePanelIdSet hiddenPanelIds = {}, WorkspacePanelIdSet collapsedPanelIds = {})
        : surfaceId_(surfaceId),
          board_(std::move(board)),
          hiddenPanelIds_(std::move(hiddenPanelIds)),
          collapsedPanelIds_(std::move(collapsedPanelIds)) {}

    WorkspaceSurfaceId surfaceId() const { return surfaceId_; }
    const WorkspaceBoardPtr& board() const { return board_; }
    const WorkspacePanelIdSet& hiddenPanelIds() const { return hiddenPanelIds_; }
    const WorkspacePanelIdSet& collapsedPanelIds() const { return collapsedPanelIds_; }

    // Left-out values are kept; the surface never changes.
    WorkspaceLayoutState copyWith(std::optional<WorkspaceBoardPtr> board,
                                  std::optional<WorkspacePanelIdSet> collapsedPanelIds = std::nullopt,
                                  std::optional<WorkspacePanelIdSet> hiddenPanelIds = std::nullopt) const {
        // An empty set is still a given value and clears the old one; only nullopt keeps it. The
        // parameters here name collapsed before hidden, the reverse of the constructor, and a swap
        // would compile.
        return WorkspaceLayoutState(surfaceId_, board ? *board : board_,
                                    hiddenPanelIds ? *hiddenPanelIds : hiddenPanelIds_,
                                    collapsedPanelIds ? *collapsedPanelIds : collapsedPanelIds_);
    }

    // Boards are compared by content, so a rebuilt but equal board counts as unchanged.
    friend bool operator==(const WorkspaceLayoutState& a, const WorkspaceLayoutState& b) {
        return a.surfaceId_ == b.surfaceId_ && *a.board_ == *b.board_ &&
               a.hiddenPanelIds_ == b.hiddenPanelIds_ && a.collapsedPanelIds_ == b.collapsedPanelIds_;
    }

    std::size_t hash() const {
        std::size_t h = static_cast<std::size_t>(surfaceId_);
        // Order counts: starting from 0, ids 1, 2 give 33 and ids 2, 1 give 63.
        for (auto id : board_->primary().panelIds()) h = h * 31 + static_cast<std::size_t>(id);
        // Marks the column boundary; without it, moving the last primary panel to the head of the
        // secondary column would leave the hash unchanged.
        h = h * 37 + 7;
        for (auto id : board_->secondary().panelIds()) h = h * 31 + static_cast<std::size_t>(id);
        return h ^ (hiddenPanelIds_.hash() * 3) ^ (collapsedPanelIds_.hash() * 5);
    }

private:
    WorkspaceSurfaceId surfaceId_;
    WorkspaceBoardPtr board_;
    WorkspacePanelIdSet hiddenPanelIds_;
    WorkspacePanelIdSet collapsedPanelIds_;
};

}  // namespace zv
