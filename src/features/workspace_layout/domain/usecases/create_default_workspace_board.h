#pragma once

#include "features/workspace_layout/domain/entities/workspace_board.h"
#include "features/workspace_layout/domain/entities/workspace_surface_id.h"

namespace zv {

// The board each surface starts with at every run.
class CreateDefaultWorkspaceBoard {
public:
    WorkspaceBoardPtr call(WorkspaceSurfaceId surface) const;
    WorkspaceBoardPtr operator()(WorkspaceSurfaceId surface) const { return call(surface); }
};

}  // namespace zv
