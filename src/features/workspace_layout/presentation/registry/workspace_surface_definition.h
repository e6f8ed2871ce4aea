#pragma once

#include <functional>

#include "core/di/provider_container.h"
#include "features/workspace_layout/domain/entities/workspace_surface_id.h"

class QWidget;

namespace zv {

using WorkspaceSurfaceWidgetBuilder = std::function<QWidget*(ProviderContainer&)>;

// What heads the primary column of a surface (cannot be dragged, collapsed or hidden) and what fills
// its main area.
struct WorkspaceSurfaceDefinition {
    WorkspaceSurfaceWidgetBuilder pinnedHeaderBuilder;  // may be empty
    WorkspaceSurfaceWidgetBuilder mainContentBuilder;
};

}  // namespace zv
