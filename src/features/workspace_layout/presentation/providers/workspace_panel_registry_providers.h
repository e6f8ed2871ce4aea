#pragma once

#include <chrono>

#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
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
    [](ProviderContainer&) { return std::make_unique<WorkspaceMainCameraKindNotifier>(); },
    "workspaceMainCameraKindProvider"};

// Developer mode as the workspace sees it. The application derives it from its developer-mode
// switch; on its own the workspace knows no developer mode.
using WorkspaceDeveloperModeValue = WorkspaceDerivedValue<bool>;

inline const Provider<WorkspaceDeveloperModeValue> workspaceDeveloperModeProvider{
    [](ProviderContainer&) { return std::make_unique<WorkspaceDeveloperModeValue>([] { return false; }); },
    "workspaceDeveloperModeProvider"};

// The panels and surfaces name views of every feature, so only the application, which puts the
// features together, can give them; it replaces these two before the workspace is first read.
inline const Provider<const WorkspacePanelRegistry> workspacePanelRegistryProvider{
    [](ProviderContainer&) -> std::unique_ptr<const WorkspacePanelRegistry> {
        throw StateError(QStringLiteral("No workspace panel registry was given by the application."));
    },
    "workspacePanelRegistryProvider"};

inline const ProviderFamily<const WorkspaceSurfaceDefinition, WorkspaceSurfaceId>
    workspaceSurfaceDefinitionProvider{
        [](ProviderContainer&,
           const WorkspaceSurfaceId&) -> std::unique_ptr<const WorkspaceSurfaceDefinition> {
            throw StateError(QStringLiteral("No workspace surface definition was given by the application."));
        },
        "workspaceSurfaceDefinitionProvider"};

using WorkspacePanelContextNotifier = WorkspaceDerivedValue<WorkspacePanelContext>;

// Follows the camera kind and developer mode at once.
inline const Provider<WorkspacePanelContextNotifier> workspacePanelContextProvider{
    [](ProviderContainer& c) {
        // Made after the notifiers it follows, so the container ends it before them.
        auto* camera = &c.read(workspaceMainCameraKindProvider);
        auto* developer = &c.read(workspaceDeveloperModeProvider);
        auto n = std::make_unique<WorkspacePanelContextNotifier>([camera, developer] {
            return WorkspacePanelContext{camera->state(), developer->state()};
        });
        n->watch(camera);
        n->watch(developer);
        return n;
    },
    "workspacePanelContextProvider"};

inline const Provider<const std::chrono::milliseconds> workspaceAnimationDurationProvider{
    [](ProviderContainer&) { return std::make_unique<const std::chrono::milliseconds>(250); },
    "workspaceAnimationDurationProvider"};

}  // namespace zv
