/*
 * Wraps the workspace of one surface in a page widget with fixed margins. The page is the Qt
 * parent of the inner layout widget, which is therefore deleted with it.
 */
#include "features/workspace_layout/presentation/pages/workspace_surface_page.h"

#include <QVBoxLayout>

#include "features/workspace_layout/presentation/widgets/workspace_layout.h"

namespace zv {

WorkspaceSurfacePage::WorkspaceSurfacePage(ProviderContainer& container, WorkspaceSurfaceId surfaceId,
                                           QWidget* parent)
    : QWidget(parent), surfaceId_(surfaceId) {
    // The surface name makes the object name distinct, as in "workspace-surface-page:tools".
    setObjectName(QStringLiteral("workspace-surface-page:") + valueName(surfaceId));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 4, 16, 4);
    layout_ = new WorkspaceLayout(container, surfaceId, this);
    layout->addWidget(layout_);
}

}  // namespace zv
