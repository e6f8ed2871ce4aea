#pragma once

#include <functional>

#include <QString>

#include "core/di/provider_container.h"
#include "features/workspace_layout/domain/entities/workspace_panel_id.h"
#include "features/workspace_layout/presentation/registry/workspace_panel_context.h"

class QWidget;

namespace zv {

// Builds a new widget; the caller parents it.
using WorkspacePanelWidgetBuilder = std::function<QWidget*(ProviderContainer&, const WorkspacePanelContext&)>;

struct WorkspacePanelDefinition {
    WorkspacePanelId id;
    std::function<QString(const WorkspacePanelContext&)> title;
    WorkspacePanelWidgetBuilder builder;
    WorkspacePanelWidgetBuilder headerInfoBuilder;     // shown right after the title; may be empty
    WorkspacePanelWidgetBuilder headerActionsBuilder;  // left of the collapse toggle; may be empty
    bool showInWidgetSetup = true;
    std::function<bool(const WorkspacePanelContext&)> availability;  // empty means always

    QString resolveTitle(const WorkspacePanelContext& context) const { return title(context); }
    bool isAvailable(const WorkspacePanelContext& context) const { return !availability || availability(context); }
};

}  // namespace zv
