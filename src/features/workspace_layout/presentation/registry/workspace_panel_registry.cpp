/*
 * Builds the id-to-definition map once in the constructor and answers each later question from it;
 * the availability filter uses the same throwing lookup, so an unregistered id raises StateError
 * instead of being dropped.
 */
#include "features/workspace_layout/presentation/registry/workspace_panel_registry.h"

#include "core/errors/app_errors.h"

namespace zv {

WorkspacePanelRegistry::WorkspacePanelRegistry(const std::vector<WorkspacePanelDefinition>& definitions) {
    for (const auto& d : definitions) {
        // emplace leaves an existing entry untouched and reports false, so a second definition for
        // an id throws instead of being lost unnoticed.
        if (!definitions_.emplace(d.id, d).second) {
            throw StateError(QStringLiteral("Duplicate workspace panel definition for ") + valueName(d.id) +
                             QStringLiteral("."));
        }
    }
}

const WorkspacePanelDefinition& WorkspacePanelRegistry::definitionFor(WorkspacePanelId id) const {
    auto it = definitions_.find(id);
    if (it == definitions_.end()) {
        throw StateError(QStringLiteral("No workspace panel definition for ") + valueName(id) +
                         QStringLiteral("."));
    }
    // Refers into the map, so it must not outlive the registry.
    return it->second;
}

WorkspacePanelIdSet WorkspacePanelRegistry::availablePanelIds(
    const WorkspacePanelContext& context, const std::vector<WorkspacePanelId>& panelIds) const {
    std::vector<WorkspacePanelId> out;
    for (auto id : panelIds) {
        if (definitionFor(id).isAvailable(context)) out.push_back(id);
    }
    return WorkspacePanelIdSet(out);
}

}  // namespace zv
