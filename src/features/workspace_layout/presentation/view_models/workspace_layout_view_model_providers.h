#pragma once

#include "core/di/provider_container.h"
#include "features/workspace_layout/domain/policies/workspace_layout_projector.h"
#include "features/workspace_layout/presentation/providers/workspace_derived_value.h"
#include "features/workspace_layout/presentation/providers/workspace_layout_providers.h"
#include "features/workspace_layout/presentation/providers/workspace_panel_registry_providers.h"
#include "features/workspace_layout/presentation/view_models/workspace_layout_view_model.h"

namespace zv {

inline const Provider<const WorkspaceLayoutProjector> workspaceLayoutProjectorProvider{
    [](ProviderContainer&) { return std::make_shared<const WorkspaceLayoutProjector>(); },
    "workspaceLayoutProjectorProvider"};

inline const Provider<const WorkspaceLayoutViewModelMapper> workspaceLayoutViewModelMapperProvider{
    [](ProviderContainer&) { return std::make_shared<const WorkspaceLayoutViewModelMapper>(); },
    "workspaceLayoutViewModelMapperProvider"};

inline const Provider<const WorkspaceResponsivePolicy> workspaceResponsivePolicyProvider{
    [](ProviderContainer&) { return std::make_shared<const WorkspaceResponsivePolicy>(); },
    "workspaceResponsivePolicyProvider"};

using WorkspaceAvailablePanelIds = WorkspaceDerivedValue<WorkspacePanelIdSet>;
using WorkspaceLayoutProjectionValue = WorkspaceDerivedValue<WorkspaceLayoutProjection>;
using WorkspaceLayoutViewModelValue = WorkspaceDerivedValue<WorkspaceLayoutViewModel>;

namespace workspace_detail {

inline WorkspacePanelIdSet availableFor(const WorkspacePanelRegistry& registry,
                                        const WorkspacePanelContext& context,
                                        const WorkspaceLayoutState& layout) {
    return registry.availablePanelIds(context, layout.board()->allPanelIds());
}

}  // namespace workspace_detail

// The board's panels that are available in the current context, in board order.
inline const ProviderFamily<WorkspaceAvailablePanelIds, WorkspaceSurfaceId>
    workspaceAvailablePanelIdsProvider{
        [](ProviderContainer& c, const WorkspaceSurfaceId& surface) {
            auto layout = c.readShared(workspaceLayoutStateProvider, surface);
            auto registry = c.readShared(workspacePanelRegistryProvider);
            auto context = c.readShared(workspacePanelContextProvider);
            auto n = std::make_shared<WorkspaceAvailablePanelIds>([layout, registry, context] {
                return workspace_detail::availableFor(*registry, context->state(), layout->state());
            });
            n->watch(layout.get());
            n->watch(context.get());
            return n;
        },
        "workspaceAvailablePanelIdsProvider"};

inline const ProviderFamily<WorkspaceLayoutProjectionValue, WorkspaceLayoutViewModelArgs>
    workspaceLayoutProjectionProvider{
        [](ProviderContainer& c, const WorkspaceLayoutViewModelArgs& args) {
            auto layout = c.readShared(workspaceLayoutStateProvider, args.surfaceId);
            auto registry = c.readShared(workspacePanelRegistryProvider);
            auto context = c.readShared(workspacePanelContextProvider);
            auto projector = c.readShared(workspaceLayoutProjectorProvider);
            auto n = std::make_shared<WorkspaceLayoutProjectionValue>([=] {
                const auto& state = layout->state();
                return projector->call(workspace_detail::availableFor(*registry, context->state(), state),
                                       *state.board(), state.hiddenPanelIds(), args.viewportMode);
            });
            n->watch(layout.get());
            n->watch(context.get());
            return n;
        },
        "workspaceLayoutProjectionProvider"};

inline const ProviderFamily<WorkspaceLayoutViewModelValue, WorkspaceLayoutViewModelArgs>
    workspaceLayoutViewModelProvider{
        [](ProviderContainer& c, const WorkspaceLayoutViewModelArgs& args) {
            auto layout = c.readShared(workspaceLayoutStateProvider, args.surfaceId);
            auto registry = c.readShared(workspacePanelRegistryProvider);
            auto context = c.readShared(workspacePanelContextProvider);
            auto projector = c.readShared(workspaceLayoutProjectorProvider);
            auto mapper = c.readShared(workspaceLayoutViewModelMapperProvider);
            auto n = std::make_shared<WorkspaceLayoutViewModelValue>([=] {
                const auto& state = layout->state();
                auto projection =
                    projector->call(workspace_detail::availableFor(*registry, context->state(), state),
                                    *state.board(), state.hiddenPanelIds(), args.viewportMode);
                return mapper->map(projection, state);
            });
            n->watch(layout.get());
            n->watch(context.get());
            return n;
        },
        "workspaceLayoutViewModelProvider"};

}  // namespace zv
