/*
 * Wires the layout logic into the container. The plain helpers come first, then three derived
 * values looked up by surface or by surface and viewport mode. Each derived value reads the
 * surface's layout state and the panel context, filters the board's panels through the registry
 * and, except for the plain list of available panels, runs the projector on the outcome. They
 * watch the layout and the context, their two changing inputs.
 */
#pragma once

#include "core/di/provider_container.h"
#include "features/workspace_layout/domain/policies/workspace_layout_projector.h"
#include "features/workspace_layout/presentation/providers/workspace_derived_value.h"
#include "features/workspace_layout/presentation/providers/workspace_layout_providers.h"
#include "features/workspace_layout/presentation/providers/workspace_panel_registry_providers.h"
#include "features/workspace_layout/presentation/view_models/workspace_layout_view_model.h"

namespace zv {

inline const Provider<const WorkspaceLayoutProjector> workspaceLayoutProjectorProvider{
    [](ProviderContainer&) { return std::make_unique<const WorkspaceLayoutProjector>(); },
    "workspaceLayoutProjectorProvider"};

inline const Provider<const WorkspaceLayoutViewModelMapper> workspaceLayoutViewModelMapperProvider{
    [](ProviderContainer&) { return std::make_unique<const WorkspaceLayoutViewModelMapper>(); },
    "workspaceLayoutViewModelMapperProvider"};

inline const Provider<const WorkspaceResponsivePolicy> workspaceResponsivePolicyProvider{
    [](ProviderContainer&) { return std::make_unique<const WorkspaceResponsivePolicy>(); },
    "workspaceResponsivePolicyProvider"};

using WorkspaceAvailablePanelIds = WorkspaceDerivedValue<WorkspacePanelIdSet>;
using WorkspaceLayoutProjectionValue = WorkspaceDerivedValue<WorkspaceLayoutProjection>;
using WorkspaceLayoutViewModelValue = WorkspaceDerivedValue<WorkspaceLayoutViewModel>;

namespace workspace_detail {

// Asks about all panels of the board without subtracting the hidden ones; the projector gets the
// hidden set as a separate argument. A board panel without a definition makes this throw
// StateError.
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
            // The computation below keeps these addresses, so the layout state holder, the
            // registry and the context holder must outlive the derived value.
            auto* layout = &c.read(workspaceLayoutStateProvider, surface);
            auto* registry = &c.read(workspacePanelRegistryProvider);
            auto* context = &c.read(workspacePanelContextProvider);
            // state() is called inside the lambda so that each run sees the current values;
            // capturing the states themselves would freeze the result at creation.
            auto n = std::make_unique<WorkspaceAvailablePanelIds>([layout, registry, context] {
                return workspace_detail::availableFor(*registry, context->state(), layout->state());
            });
            // The registry needs no watch, as its definitions are fixed at construction.
            n->watch(layout);
            n->watch(context);
            return n;
        },
        "workspaceAvailablePanelIdsProvider"};

inline const ProviderFamily<WorkspaceLayoutProjectionValue, WorkspaceLayoutViewModelArgs>
    workspaceLayoutProjectionProvider{
        [](ProviderContainer& c, const WorkspaceLayoutViewModelArgs& args) {
            auto* layout = &c.read(workspaceLayoutStateProvider, args.surfaceId);
            auto* registry = &c.read(workspacePanelRegistryProvider);
            auto* context = &c.read(workspacePanelContextProvider);
            auto* projector = &c.read(workspaceLayoutProjectorProvider);
            // Capturing by value copies args as well as the pointers; args is a reference
            // parameter, and a reference capture would dangle once this factory returns.
            auto n = std::make_unique<WorkspaceLayoutProjectionValue>([=] {
                const auto& state = layout->state();
                // The viewport mode comes from the key, so it is fixed for this value; another
                // mode is served under another key.
                return projector->call(workspace_detail::availableFor(*registry, context->state(), state),
                                       *state.board(), state.hiddenPanelIds(), args.viewportMode);
            });
            n->watch(layout);
            n->watch(context);
            return n;
        },
        "workspaceLayoutProjectionProvider"};

inline const ProviderFamily<WorkspaceLayoutViewModelValue, WorkspaceLayoutViewModelArgs>
    workspaceLayoutViewModelProvider{
        [](ProviderContainer& c, const WorkspaceLayoutViewModelArgs& args) {
            auto* layout = &c.read(workspaceLayoutStateProvider, args.surfaceId);
            auto* registry = &c.read(workspacePanelRegistryProvider);
            auto* context = &c.read(workspacePanelContextProvider);
            auto* projector = &c.read(workspaceLayoutProjectorProvider);
            auto* mapper = &c.read(workspaceLayoutViewModelMapperProvider);
            auto n = std::make_unique<WorkspaceLayoutViewModelValue>([=] {
                const auto& state = layout->state();
                // The projection is computed here again rather than read from
                // workspaceLayoutProjectionProvider, so this value hangs directly on the layout
                // and the context and not on another derived value. A change to the projector's
                // arguments has to be made in both places.
                auto projection =
                    projector->call(workspace_detail::availableFor(*registry, context->state(), state),
                                    *state.board(), state.hiddenPanelIds(), args.viewportMode);
                return mapper->map(projection, state);
            });
            // One watch covers the board, the hidden and the collapsed panels, since all three are
            // parts of the layout state.
            n->watch(layout);
            n->watch(context);
            return n;
        },
        "workspaceLayoutViewModelProvider"};

}  // namespace zv
