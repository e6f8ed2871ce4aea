/*
 * Builds the starting arrangement of a surface as a fresh immutable board, with the primary column
 * given first and the secondary one second. Across the three surfaces each panel is placed exactly
 * once.
 */
#include "features/workspace_layout/domain/usecases/create_default_workspace_board.h"

namespace zv {

WorkspaceBoardPtr CreateDefaultWorkspaceBoard::call(WorkspaceSurfaceId surface) const {
    using P = WorkspacePanelId;
    switch (surface) {
        case WorkspaceSurfaceId::settings:
            return std::make_shared<const WorkspaceBoard>(
                std::vector{P::ospProfile, P::localProfile, P::cameraFormat},
                std::vector{P::propertyControls});
        case WorkspaceSurfaceId::tools:
            return std::make_shared<const WorkspaceBoard>(
                std::vector{P::firmwareInformation, P::file, P::developerTool}, std::vector{P::logger});
        case WorkspaceSurfaceId::labs:
            return std::make_shared<const WorkspaceBoard>(std::vector{P::gmslLinkMargin, P::cameraDriver},
                                                          std::vector<P>{});
    }
    // A value outside the enumerators gets an empty board, so the caller never receives a null
    // pointer.
    return std::make_shared<const WorkspaceBoard>(std::vector<P>{}, std::vector<P>{});
}

}  // namespace zv
