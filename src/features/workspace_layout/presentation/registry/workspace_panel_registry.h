#pragma once

#include <map>
#include <vector>

#include "features/workspace_layout/domain/entities/workspace_panel_id_set.h"
#include "features/workspace_layout/presentation/registry/workspace_panel_definition.h"

namespace zv {

// Maps every panel id to its definition. Duplicate or missing ids are programming faults and raise
// StateError.
class WorkspacePanelRegistry {
public:
    explicit WorkspacePanelRegistry(const std::vector<WorkspacePanelDefinition>& definitions);

    const WorkspacePanelDefinition& definitionFor(WorkspacePanelId id) const;
    // The given ids, in the given order, that are available for the context.
    WorkspacePanelIdSet availablePanelIds(const WorkspacePanelContext& context,
                                          const std::vector<WorkspacePanelId>& panelIds) const;

private:
    std::map<WorkspacePanelId, WorkspacePanelDefinition> definitions_;
};

}  // namespace zv
