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
    // What of the panel context the builders depend on. The panel builds its body and header
    // extras afresh only when this changes, so what the user typed or scrolled survives other
    // context changes. Empty: they do not depend on the context and are built once.
    std::function<int(const WorkspacePanelContext&)> contentVariant;

    QString resolveTitle(const WorkspacePanelContext& context) const { return title(context); }
    bool isAvailable(const WorkspacePanelContext& context) const {
        return !availability || availability(context);
    }
    int variantFor(const WorkspacePanelContext& context) const {
        return contentVariant ? contentVariant(context) : 0;
    }
};

}  // namespace zv
