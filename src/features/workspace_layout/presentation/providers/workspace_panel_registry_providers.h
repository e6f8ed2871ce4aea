#pragma once

#include <chrono>

#include "app/providers/developer_mode_provider.h"
#include "core/di/provider_container.h"
#include "features/workspace_layout/presentation/providers/workspace_derived_value.h"
#include "features/workspace_layout/presentation/registry/workspace_panel_registry.h"
#include "features/workspace_layout/presentation/registry/workspace_surface_definition.h"

namespace zv {

// Whether the main camera is a Bralix network camera. The main camera feature drives it once it
// exists; until then it stays false (a local camera or none).
class WorkspaceMainCameraKindNotifier : public StateNotifier<bool> {
public:
    WorkspaceMainCameraKindNotifier() : StateNotifier<bool>(false) {}
    void setIsBralixCamera(bool isBralix) { setState(isBralix); }
};

inline const Provider<WorkspaceMainCameraKindNotifier> workspaceMainCameraKindProvider{
    [](ProviderContainer&) { return std::make_shared<WorkspaceMainCameraKindNotifier>(); },
    "workspaceMainCameraKindProvider"};

inline const Provider<const WorkspacePanelRegistry> workspacePanelRegistryProvider{
    [](ProviderContainer&) {
        return std::make_shared<const WorkspacePanelRegistry>(createProductionWorkspacePanelRegistry());
    },
    "workspacePanelRegistryProvider"};

inline const ProviderFamily<const WorkspaceSurfaceDefinition, WorkspaceSurfaceId> workspaceSurfaceDefinitionProvider{
    [](ProviderContainer&, const WorkspaceSurfaceId& surface) {
        return std::make_shared<const WorkspaceSurfaceDefinition>(createProductionWorkspaceSurfaceDefinition(surface));
    },
    "workspaceSurfaceDefinitionProvider"};

using WorkspacePanelContextNotifier = WorkspaceDerivedValue<WorkspacePanelContext>;

// Follows the camera kind and developer mode at once.
inline const Provider<WorkspacePanelContextNotifier> workspacePanelContextProvider{
    [](ProviderContainer& c) {
        auto camera = c.readShared(workspaceMainCameraKindProvider);
        auto developer = c.readShared(developerModeProvider);
        auto n = std::make_shared<WorkspacePanelContextNotifier>([camera, developer] {
            return WorkspacePanelContext{camera->state(), developer->state().isEnabled};
        });
        n->watch(camera.get());
        n->watch(developer.get());
        return n;
    },
    "workspacePanelContextProvider"};

inline const Provider<const std::chrono::milliseconds> workspaceAnimationDurationProvider{
    [](ProviderContainer&) { return std::make_shared<const std::chrono::milliseconds>(250); },
    "workspaceAnimationDurationProvider"};

}  // namespace zv
