/*
 * Offers the end of the secondary column as a drop target while a panel is dragged. The drop
 * callbacks pass the fixed intent() to the shared drag notifier, and the notifier's changed signal
 * leads back to refresh(), which redraws from the notifier's state. The widget keeps no hover flag
 * of its own, so indicator and drag state cannot drift apart.
 */
#include "features/workspace_layout/presentation/widgets/workspace_preview_secondary_drop_target.h"

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/workspace_layout/presentation/providers/workspace_layout_providers.h"
#include "features/workspace_layout/presentation/providers/workspace_panel_registry_providers.h"
#include "features/workspace_layout/presentation/widgets/workspace_drop_slot.h"
#include "features/workspace_layout/presentation/widgets/workspace_layout_keys.h"

namespace zv {

WorkspacePreviewSecondaryDropTarget::WorkspacePreviewSecondaryDropTarget(
    ProviderContainer& container, WorkspaceSurfaceId surface, WorkspacePanelIdSet availablePanelIds,
    QWidget* parent)
    : QWidget(parent),
      container_(container),
      available_(std::move(availablePanelIds)),
      drag_(watchWorkspaceDrag(container, surface)) {
    setObjectName(WorkspaceLayoutKeys::previewSecondaryDrop());
    indicator_ = new WorkspaceDropIndicator(this);
    indicator_->setPlusSize(72);
    connect(drag_.get(), &NotifierBase::changed, this, [this] { refresh(); });
    // The signal reports later changes only, so a drag already running when the widget is built is
    // picked up here.
    refresh();
}

bool WorkspacePreviewSecondaryDropTarget::isHovered() const {
    return drag_->state().isActive() && drag_->state().hoveredIntent == intent();
}

void WorkspacePreviewSecondaryDropTarget::refresh() {
    const auto& s = drag_->state();
    indicator_->setVisible(s.isActive());
    indicator_->setStrength(isHovered() ? 1.0 : 0.35);
    // The accessible name exists only during a drag. The panel's title is resolved from the
    // context as it is at this refresh.
    if (s.draggedPanelId) {
        const auto context = container_.read(workspacePanelContextProvider).state();
        const QString title = container_.read(workspacePanelRegistryProvider)
                                  .definitionFor(*s.draggedPanelId)
                                  .resolveTitle(context);
        setAccessibleName(QStringLiteral("Move ") + title + QStringLiteral(" to the secondary column"));
    } else {
        setAccessibleName(QString());
    }
}

void WorkspacePreviewSecondaryDropTarget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The indicator is in no layout, so it has to be resized by hand to cover the target.
    indicator_->setGeometry(rect());
}

bool WorkspacePreviewSecondaryDropTarget::canAcceptPanel(WorkspacePanelId panel) const {
    // With no drag the optional is empty and equals no panel, so the answer is false. A dragged
    // panel must also be in the available set.
    return drag_->state().draggedPanelId == panel && available_.contains(panel);
}

void WorkspacePreviewSecondaryDropTarget::panelMoved(WorkspacePanelId) { drag_->hover(intent()); }

void WorkspacePreviewSecondaryDropTarget::panelLeft(WorkspacePanelId) { drag_->leave(intent()); }

void WorkspacePreviewSecondaryDropTarget::panelDropped(WorkspacePanelId) {
    // A std::exception from commit() is logged and stops here, so it does not travel on into the
    // caller of the drop.
    try {
        drag_->commit(intent());
    } catch (const std::exception& e) {
        devLogError(QStringLiteral("Workspace preview drop commit failed"),
                    QStringLiteral("WorkspacePreviewDrop"), errorText(e));
    }
}

}  // namespace zv
