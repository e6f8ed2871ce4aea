#pragma once

#include <memory>
#include <optional>

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include "core/di/provider_container.h"
#include "features/workspace_layout/domain/entities/workspace_panel_id_set.h"
#include "features/workspace_layout/domain/entities/workspace_surface_id.h"
#include "features/workspace_layout/presentation/providers/workspace_drag_notifier.h"
#include "features/workspace_layout/presentation/providers/workspace_panel_registry_providers.h"

namespace zv {

class WorkspacePanelHeader;
class WorkspaceHeightAnimator;
class WorkspacePanelBody;
class WorkspacePanelDropActivationHalf;

// Where a panel stands and how it may behave; set by the surface layout on every rebuild.
struct WorkspacePanelPlacement {
    bool isCollapsed = false;
    bool isDragEnabled = false;
    WorkspaceDropBefore beforeIntent{WorkspaceColumnId::primary, WorkspacePanelId::ospProfile};
    WorkspaceDropIntent afterIntent{WorkspaceDropAtColumnEnd{WorkspaceColumnId::primary}};
    WorkspacePanelIdSet availablePanelIds;
    friend bool operator==(const WorkspacePanelPlacement&, const WorkspacePanelPlacement&) = default;
};

// One dockable panel: header with title, extras and collapse toggle over a body that slides shut.
// While it is dragged it shrinks to an empty box so it leaves its column.
class WorkspacePanel : public QWidget {
    Q_OBJECT
public:
    WorkspacePanel(ProviderContainer& container, WorkspaceSurfaceId surface, WorkspacePanelId panelId,
                   WorkspacePanelPlacement placement, QWidget* parent = nullptr);
    ~WorkspacePanel() override;

    WorkspacePanelId panelId() const { return panelId_; }
    void setPlacement(const WorkspacePanelPlacement& placement);
    const WorkspacePanelPlacement& placement() const { return placement_; }
    QString title() const;
    WorkspacePanelHeader* header() const { return header_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followContentGrowth();
    void rebuildForContext();
    void applyCollapsed(bool animate);
    void applyDragState();
    void updateSemantics();
    void beginDrag(QPoint globalPos, QPoint pressPosInPanel);

    ProviderContainer& container_;
    WorkspaceSurfaceId surface_;
    WorkspacePanelId panelId_;
    WorkspacePanelPlacement placement_;
    const WorkspacePanelRegistry& registry_;
    WorkspacePanelContextNotifier& context_;
    std::shared_ptr<WorkspaceDragNotifier> drag_;  // shared: the drag state lives while a widget holds it
    int animationMs_;
    // The content variant the body and header extras were built for; none before the first build.
    std::optional<int> builtVariant_;

    QWidget* frame_ = nullptr;
    WorkspacePanelHeader* header_ = nullptr;
    WorkspacePanelBody* body_ = nullptr;
    WorkspaceHeightAnimator* collapse_ = nullptr;
    WorkspacePanelDropActivationHalf* upperHalf_ = nullptr;
    WorkspacePanelDropActivationHalf* lowerHalf_ = nullptr;
    bool pressed_ = false;
    QPoint pressGlobal_;
    QPoint pressInPanel_;
};

}  // namespace zv
