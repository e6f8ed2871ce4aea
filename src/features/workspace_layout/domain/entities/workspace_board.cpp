/*
 * Builds a two-column board and refuses one that lists a panel twice, so the queries can join or
 * search the columns without handling repeats.
 */
#include "features/workspace_layout/domain/entities/workspace_board.h"

#include <algorithm>
#include <set>

#include "features/workspace_layout/domain/entities/workspace_layout_failure.h"

namespace zv {

namespace {

// Both lists feed one set, so repeats within a column count as well as those across columns: {A,
// B} with {C, A} is caught at the last A, while two empty lists pass.
bool hasDuplicates(const std::vector<WorkspacePanelId>& a, const std::vector<WorkspacePanelId>& b) {
    std::set<WorkspacePanelId> seen;
    for (const auto* list : {&a, &b}) {
        for (auto id : *list) {
            if (!seen.insert(id).second) return true;
        }
    }
    return false;
}

}  // namespace

WorkspaceBoard::WorkspaceBoard(std::vector<WorkspacePanelId> primary, std::vector<WorkspacePanelId> secondary)
    : primary_(WorkspaceColumnId::primary, std::move(primary)),
      secondary_(WorkspaceColumnId::secondary, std::move(secondary)) {
    // Reads the members because the parameters have already been moved from.
    if (hasDuplicates(primary_.panelIds(), secondary_.panelIds())) throw DuplicateWorkspacePanelFailure();
}

std::vector<WorkspacePanelId> WorkspaceBoard::allPanelIds() const {
    auto all = primary_.panelIds();
    all.insert(all.end(), secondary_.panelIds().begin(), secondary_.panelIds().end());
    return all;
}

bool WorkspaceBoard::contains(WorkspacePanelId id) const {
    const auto has = [id](const WorkspaceColumn& c) {
        return std::find(c.panelIds().begin(), c.panelIds().end(), id) != c.panelIds().end();
    };
    return has(primary_) || has(secondary_);
}

}  // namespace zv
