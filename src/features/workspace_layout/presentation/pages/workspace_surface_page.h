#pragma once

#include <QWidget>

#include "core/di/provider_container.h"
#include "features/workspace_layout/domain/entities/workspace_surface_id.h"

namespace zv {

class WorkspaceLayout;

// What the Settings, Tools and Labs tabs show: the surface's workspace inside a 16 px side and
// 4 px top and bottom margin.
class WorkspaceSurfacePage : public QWidget {
    Q_OBJECT
public:
    WorkspaceSurfacePage(ProviderContainer& container, WorkspaceSurfaceId surfaceId,
                         QWidget* parent = nullptr);
    WorkspaceSurfaceId surfaceId() const { return surfaceId_; }
    WorkspaceLayout* workspaceLayout() const { return layout_; }

private:
    WorkspaceSurfaceId surfaceId_;
    WorkspaceLayout* layout_;
};

}  // namespace zv
