/*
 * Moves a panel by editing copies of both columns: it checks them, takes the panel out, puts it in
 * at the target and builds a new board. The given board is never altered, so a throw at any step
 * leaves it as it was.
 */
#include "features/workspace_layout/domain/usecases/move_workspace_panel.h"

#include <algorithm>
#include <set>

#include "features/workspace_layout/domain/entities/workspace_layout_failure.h"

namespace zv {

WorkspaceBoardPtr MoveWorkspacePanel::call(const WorkspaceBoardPtr& board, const WorkspaceDropIntent& intent,
                                           WorkspacePanelId panelId) const {
    auto primary = board->primary().panelIds();
    auto secondary = board->secondary().panelIds();

    std::set<WorkspacePanelId> seen;
    for (const auto* list : {&primary, &secondary}) {
        for (auto id : *list) {
            if (!seen.insert(id).second) throw DuplicateWorkspacePanelFailure();
        }
    }

    const auto occurrences = std::count(primary.begin(), primary.end(), panelId) +
                             std::count(secondary.begin(), secondary.end(), panelId);
    if (occurrences != 1) throw WorkspaceSourcePanelNotFoundFailure();

    const auto* before = std::get_if<WorkspaceDropBefore>(&intent);
    // A drop before itself changes nothing. This has to be settled before the erase, after which
    // the anchor could no longer be found.
    if (before && before->anchorPanelId == panelId) return board;

    auto& source = std::find(primary.begin(), primary.end(), panelId) != primary.end() ? primary : secondary;
    // Erasing before the anchor search keeps the position right within one column: moving file
    // before logger in [file, developerTool, logger] leaves [developerTool, logger], then gives
    // [developerTool, file, logger].
    source.erase(std::find(source.begin(), source.end(), panelId));

    auto& target = columnIdOf(intent) == WorkspaceColumnId::secondary ? secondary : primary;
    if (before) {
        auto anchor = std::find(target.begin(), target.end(), before->anchorPanelId);
        if (anchor == target.end()) throw WorkspaceAnchorPanelNotFoundFailure();
        target.insert(anchor, panelId);
    } else {
        target.push_back(panelId);
    }

    auto next = std::make_shared<const WorkspaceBoard>(std::move(primary), std::move(secondary));
    // Dropping the last panel at the end of its own column rebuilds an equal board; handing back
    // the old instance lets the caller detect this by comparing pointers.
    if (*next == *board) return board;
    return next;
}

}  // namespace zv
