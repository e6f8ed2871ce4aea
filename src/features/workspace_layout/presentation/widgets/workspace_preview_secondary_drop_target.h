#pragma once

#include <memory>

#include <QWidget>

#include "core/di/provider_container.h"
#include "features/workspace_layout/domain/entities/workspace_panel_id_set.h"
#include "features/workspace_layout/domain/entities/workspace_surface_id.h"
#include "features/workspace_layout/presentation/providers/workspace_drag_notifier.h"
#include "features/workspace_layout/presentation/widgets/workspace_drop_target.h"

namespace zv {

class WorkspaceDropIndicator;

// Over the main area while the secondary column is not drawn: dropping here puts the panel at the
// end of the secondary column and so brings the column back.
class WorkspacePreviewSecondaryDropTarget : public QWidget, public WorkspaceDropTarget {
    Q_OBJECT
public:
    WorkspacePreviewSecondaryDropTarget(ProviderContainer& container, WorkspaceSurfaceId surface,
                                        WorkspacePanelIdSet availablePanelIds, QWidget* parent = nullptr);

    static WorkspaceDropIntent intent() { return WorkspaceDropAtColumnEnd{WorkspaceColumnId::secondary}; }
    void setAvailablePanelIds(WorkspacePanelIdSet ids) { available_ = std::move(ids); }
    bool isHovered() const;

    bool canAcceptPanel(WorkspacePanelId panel) const override;
    void panelMoved(WorkspacePanelId panel) override;
    void panelLeft(WorkspacePanelId panel) override;
    void panelDropped(WorkspacePanelId panel) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    ProviderContainer& container_;
    WorkspacePanelIdSet available_;
    std::shared_ptr<WorkspaceDragNotifier> drag_;  // shared: the drag state lives while a widget holds it
    WorkspaceDropIndicator* indicator_;
};

}  // namespace zv
