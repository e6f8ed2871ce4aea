#pragma once

#include <array>
#include <memory>

#include "core/di/provider_container.h"
#include "features/workspace_layout/di/workspace_layout_dependency_providers.h"
#include "features/workspace_layout/presentation/providers/workspace_drag_notifier.h"
#include "features/workspace_layout/presentation/providers/workspace_layout_notifier.h"

namespace zv {

// One layout per surface, kept for the whole run so a surface keeps its arrangement across tabs.
inline const ProviderFamily<WorkspaceLayoutNotifier, WorkspaceSurfaceId> workspaceLayoutStateProvider{
    [](ProviderContainer& c, const WorkspaceSurfaceId& surface) {
        return std::make_unique<WorkspaceLayoutNotifier>(surface, c.read(createDefaultWorkspaceBoardProvider),
                                                         c.read(moveWorkspacePanelProvider));
    },
    "workspaceLayoutStateProvider"};

// Hands out the surface's drag notifier while some widget holds it; once the last holder lets go the
// drag state is released and the next holder starts idle.
class WorkspaceDragNotifierHandle {
public:
    explicit WorkspaceDragNotifierHandle(WorkspaceLayoutNotifier& layout) : layout_(layout) {}
    // shared: the drag state lives exactly as long as its widgets hold it.
    std::shared_ptr<WorkspaceDragNotifier> acquire() {
        auto n = current_.lock();
        if (!n) {
            n = std::make_shared<WorkspaceDragNotifier>(layout_);
            current_ = n;
        }
        return n;
    }
    bool isHeld() const { return !current_.expired(); }

private:
    WorkspaceLayoutNotifier& layout_;
    std::weak_ptr<WorkspaceDragNotifier> current_;
};

inline const ProviderFamily<WorkspaceDragNotifierHandle, WorkspaceSurfaceId> workspaceDragStateProvider{
    [](ProviderContainer& c, const WorkspaceSurfaceId& surface) {
        return std::make_unique<WorkspaceDragNotifierHandle>(c.read(workspaceLayoutStateProvider, surface));
    },
    "workspaceDragStateProvider"};

// shared: see WorkspaceDragNotifierHandle::acquire.
inline std::shared_ptr<WorkspaceDragNotifier> watchWorkspaceDrag(ProviderContainer& c,
                                                                 WorkspaceSurfaceId surface) {
    return c.read(workspaceDragStateProvider, surface).acquire();
}

}  // namespace zv
