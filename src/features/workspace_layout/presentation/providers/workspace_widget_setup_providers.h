#pragma once

#include <optional>
#include <vector>

#include "features/workspace_layout/presentation/models/workspace_widget_setup_item.h"
#include "features/workspace_layout/presentation/view_models/workspace_layout_view_model_providers.h"

namespace zv {

using CurrentWorkspaceSurface = WorkspaceDerivedValue<std::optional<WorkspaceSurfaceId>>;

// The surface of the selected tab; none on a tab without a workspace. The application derives it
// from its tab selection; on its own the workspace stays on its first surface.
inline const Provider<CurrentWorkspaceSurface> currentWorkspaceSurfaceProvider{
    [](ProviderContainer&) {
        return std::make_shared<CurrentWorkspaceSurface>(
            [] { return std::optional<WorkspaceSurfaceId>(WorkspaceSurfaceId::settings); });
    },
    "currentWorkspaceSurfaceProvider"};

using WorkspaceWidgetSetupItems = WorkspaceDerivedValue<std::vector<WorkspaceWidgetSetupItem>>;

// The rows of "Widget Setup" for a surface: available panels in board order, without the ones the
// menu never offers.
std::vector<WorkspaceWidgetSetupItem> buildWorkspaceWidgetSetupItems(const WorkspaceLayoutState& layout,
                                                                     const WorkspacePanelIdSet& available,
                                                                     const WorkspacePanelRegistry& registry,
                                                                     const WorkspacePanelContext& context);

inline const ProviderFamily<WorkspaceWidgetSetupItems, WorkspaceSurfaceId> workspaceWidgetSetupItemsProvider{
    [](ProviderContainer& c, const WorkspaceSurfaceId& surface) {
        auto layout = c.readShared(workspaceLayoutStateProvider, surface);
        auto registry = c.readShared(workspacePanelRegistryProvider);
        auto context = c.readShared(workspacePanelContextProvider);
        auto n = std::make_shared<WorkspaceWidgetSetupItems>([=] {
            const auto& state = layout->state();
            return buildWorkspaceWidgetSetupItems(
                state, workspace_detail::availableFor(*registry, context->state(), state), *registry,
                context->state());
        });
        n->watch(layout.get());
        n->watch(context.get());
        return n;
    },
    "workspaceWidgetSetupItemsProvider"};

}  // namespace zv
