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
        return std::make_unique<CurrentWorkspaceSurface>(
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
        auto* layout = &c.read(workspaceLayoutStateProvider, surface);
        auto* registry = &c.read(workspacePanelRegistryProvider);
        auto* context = &c.read(workspacePanelContextProvider);
        auto n = std::make_unique<WorkspaceWidgetSetupItems>([=] {
            const auto& state = layout->state();
            return buildWorkspaceWidgetSetupItems(
                state, workspace_detail::availableFor(*registry, context->state(), state), *registry,
                context->state());
        });
        n->watch(layout);
        n->watch(context);
        return n;
    },
    "workspaceWidgetSetupItemsProvider"};

}  // namespace zv
