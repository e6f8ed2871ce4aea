#pragma once

#include <optional>

#include "features/workspace_layout/domain/entities/workspace_surface_id.h"
#include "presentation/navigation/tab_type.h"

namespace zv {

class ProviderContainer;

// The workspace surface a tab shows; none on the Simulation tab.
std::optional<WorkspaceSurfaceId> workspaceSurfaceForTab(TabType tab);

// Fills the workspace with the application's panels and surfaces, lets it follow developer mode
// and the selected tab, and joins the features' activity-log bridges. Called once on a new
// container, before anything reads the workspace.
void composeWorkspace(ProviderContainer& container);

}  // namespace zv
