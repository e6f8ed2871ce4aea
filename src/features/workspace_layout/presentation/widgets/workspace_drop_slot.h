#pragma once

#include <memory>

#include <QWidget>

#include "core/di/provider_container.h"
#include "features/workspace_layout/domain/entities/workspace_panel_id_set.h"
#include "features/workspace_layout/domain/entities/workspace_surface_id.h"
#include "features/workspace_layout/presentation/providers/workspace_drag_notifier.h"
#include "features/workspace_layout/presentation/widgets/workspace_drop_target.h"

namespace zv {

class WorkspaceHeightAnimator;
class WorkspaceDropIndicator;

// A drop place above a panel, or the rest of a column below its last panel. Closed unless a drag
// is running and dropping here would change the board.
class WorkspaceDropSlot : public QWidget, public WorkspaceDropTarget {
    Q_OBJECT
public:
    WorkspaceDropSlot(ProviderContainer& container, WorkspaceSurfaceId surface, WorkspaceDropIntent intent,
                      bool isDragEnabled, WorkspacePanelIdSet availablePanelIds, bool isColumnEmpty,
                      double idleHeight, QWidget* parent = nullptr);
    ~WorkspaceDropSlot() override;

    const WorkspaceDropIntent& intent() const { return intent_; }
    bool isLive() const;
    bool isHovered() const;
    // The height the slot is heading for.
    double targetHeight() const;
    bool isColumnEnd() const { return std::holds_alternative<WorkspaceDropAtColumnEnd>(intent_); }

    bool canAcceptPanel(WorkspacePanelId panel) const override;
    void panelMoved(WorkspacePanelId panel) override;
    void panelLeft(WorkspacePanelId panel) override;
    void panelDropped(WorkspacePanelId panel) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    QString semanticLabel() const;

    ProviderContainer& container_;
    WorkspaceDropIntent intent_;
    bool isDragEnabled_;
    WorkspacePanelIdSet available_;
    bool isColumnEmpty_;
    double idleHeight_;
    std::shared_ptr<WorkspaceDragNotifier> drag_;  // shared: the drag state lives while a widget holds it
    int animationMs_;
    WorkspaceHeightAnimator* height_ = nullptr;
    WorkspaceDropIndicator* indicator_ = nullptr;
};

// The rounded orange box with a plus that marks a hovered drop place.
class WorkspaceDropIndicator : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceDropIndicator(QWidget* parent = nullptr);
    void setStrength(double strength);  // 0..1; drawn fainter for the main-area target when not hovered
    void setPlusSize(int size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double strength_ = 1.0;
    int plusSize_ = 24;
};

}  // namespace zv
