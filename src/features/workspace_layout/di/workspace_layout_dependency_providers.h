/*
 * Registers two workspace use cases with factories that read no other provider; inline gives each
 * provider one object across all including sources, and const limits readers to const members.
 */
#pragma once

#include "core/di/provider_container.h"
#include "features/workspace_layout/domain/usecases/create_default_workspace_board.h"
#include "features/workspace_layout/domain/usecases/move_workspace_panel.h"

namespace zv {

inline const Provider<const CreateDefaultWorkspaceBoard> createDefaultWorkspaceBoardProvider{
    [](ProviderContainer&) { return std::make_unique<const CreateDefaultWorkspaceBoard>(); },
    "createDefaultWorkspaceBoardProvider"};

inline const Provider<const MoveWorkspacePanel> moveWorkspacePanelProvider{
    [](ProviderContainer&) { return std::make_unique<const MoveWorkspacePanel>(); },
    "moveWorkspacePanelProvider"};

}  // namespace zv
