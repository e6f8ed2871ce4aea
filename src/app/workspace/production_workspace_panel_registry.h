#pragma once

#include "features/workspace_layout/presentation/registry/workspace_panel_registry.h"

namespace zv {

// Every workspace panel with the feature view that fills it.
WorkspacePanelRegistry createProductionWorkspacePanelRegistry();

}  // namespace zv
