/*
 * Lists the panels a user may show or hide, in board order, leaving out those that are unavailable
 * or whose definition opts out of the setup.
 */
#include "features/workspace_layout/presentation/providers/workspace_widget_setup_providers.h"

namespace zv {

std::vector<WorkspaceWidgetSetupItem> buildWorkspaceWidgetSetupItems(const WorkspaceLayoutState& layout,
                                                                     const WorkspacePanelIdSet& available,
                                                                     const WorkspacePanelRegistry& registry,
                                                                     const WorkspacePanelContext& context) {
    static const QString betaSuffix = QStringLiteral(" (beta)");
    std::vector<WorkspaceWidgetSetupItem> items;
    for (auto id : layout.board()->allPanelIds()) {
        if (!available.contains(id)) continue;
        const auto& definition = registry.definitionFor(id);
        if (!definition.showInWidgetSetup) continue;
        QString title = definition.resolveTitle(context);
        // Removes one trailing suffix, so "Logger (beta)" is listed as "Logger"; the same text
        // elsewhere in a title stays.
        if (title.endsWith(betaSuffix)) title.chop(betaSuffix.size());
        // Hidden panels are listed too, marked as not visible.
        items.push_back({id, title, !layout.hiddenPanelIds().contains(id)});
    }
    return items;
}

}  // namespace zv
