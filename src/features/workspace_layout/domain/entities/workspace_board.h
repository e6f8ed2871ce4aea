#pragma once

#include <memory>
#include <vector>

#include "features/workspace_layout/domain/entities/workspace_column_id.h"
#include "features/workspace_layout/domain/entities/workspace_panel_id.h"

namespace zv {

// One column of a board: panel ids top to bottom.
class WorkspaceColumn {
public:
    WorkspaceColumn(WorkspaceColumnId id, std::vector<WorkspacePanelId> panelIds)
        : id_(id), panelIds_(std::move(panelIds)) {}
    WorkspaceColumnId id() const { return id_; }
    const std::vector<WorkspacePanelId>& panelIds() const { return panelIds_; }
    friend bool operator==(const WorkspaceColumn&, const WorkspaceColumn&) = default;

private:
    WorkspaceColumnId id_;
    std::vector<WorkspacePanelId> panelIds_;
};

// Which panel stands where on a surface. Immutable; a panel occurs at most once.
class WorkspaceBoard {
public:
    // Throws DuplicateWorkspacePanelFailure when a panel is listed twice.
    WorkspaceBoard(std::vector<WorkspacePanelId> primary, std::vector<WorkspacePanelId> secondary);

    const WorkspaceColumn& primary() const { return primary_; }
    const WorkspaceColumn& secondary() const { return secondary_; }
    const WorkspaceColumn& column(WorkspaceColumnId id) const {
        return id == WorkspaceColumnId::secondary ? secondary_ : primary_;
    }
    // Primary column top to bottom, then secondary.
    std::vector<WorkspacePanelId> allPanelIds() const;
    bool contains(WorkspacePanelId id) const;

    friend bool operator==(const WorkspaceBoard&, const WorkspaceBoard&) = default;

private:
    WorkspaceColumn primary_;
    WorkspaceColumn secondary_;
};

// Boards are shared immutably so callers can tell "unchanged" by identity.
using WorkspaceBoardPtr = std::shared_ptr<const WorkspaceBoard>;

}  // namespace zv
