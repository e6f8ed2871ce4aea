#pragma once

#include "features/workspace_layout/domain/entities/workspace_surface_id.h"
#include "features/workspace_layout/presentation/registry/workspace_surface_definition.h"

namespace zv {

// What heads and fills each workspace surface of the application.
WorkspaceSurfaceDefinition createProductionWorkspaceSurfaceDefinition(WorkspaceSurfaceId surfaceId);

}  // namespace zv
