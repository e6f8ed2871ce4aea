#pragma once

#include <map>
#include <memory>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "core/di/provider_container.h"
#include "features/workspace_layout/presentation/providers/workspace_drag_notifier.h"
#include "features/workspace_layout/presentation/view_models/workspace_layout_view_model.h"
#include "features/workspace_layout/presentation/view_models/workspace_layout_view_model_providers.h"

namespace zv {

class WorkspaceColumnBoundary;
class WorkspaceDropSlot;
class WorkspacePanel;
class WorkspacePreviewSecondaryDropTarget;
class WorkspaceResponsiveLayout;

// The row of a surface: primary column, the secondary column when two are drawn, then the main area.
// Panels are kept per id, so a panel keeps its body and state when the columns are rearranged.
class WorkspaceSurfaceLayout : public QWidget {
    Q_OBJECT
public:
    WorkspaceSurfaceLayout(ProviderContainer& container, WorkspaceSurfaceId surface,
                           const WorkspaceLayoutViewModel& viewModel, QWidget* parent = nullptr);
    ~WorkspaceSurfaceLayout() override;

    // Rebuilds the columns after the current event, once for any number of calls.
    void setViewModel(const WorkspaceLayoutViewModel& viewModel);
    const WorkspaceLayoutViewModel& viewModel() const { return viewModel_; }
    WorkspacePanel* panel(WorkspacePanelId id) const;

private:
    void rebuild();
    std::vector<QWidget*> sectionChildren(WorkspaceColumnId column, const std::vector<WorkspacePanelId>& ids,
                                          QWidget* pinnedHeader);
    WorkspaceDropSlot* columnEndSlot(WorkspaceColumnId column, bool isColumnEmpty);
    void refreshPreviewTarget();

    ProviderContainer& container_;
    WorkspaceSurfaceId surface_;
    WorkspaceLayoutViewModel viewModel_;
    std::shared_ptr<WorkspaceDragNotifier> drag_;  // shared: the drag state lives while a widget holds it
    bool rebuildPending_ = false;

    WorkspaceColumnBoundary* primary_ = nullptr;
    WorkspaceColumnBoundary* secondary_ = nullptr;
    QWidget* secondaryGap_ = nullptr;
    QWidget* mainArea_ = nullptr;
    QWidget* mainContent_ = nullptr;
    WorkspacePreviewSecondaryDropTarget* previewTarget_ = nullptr;
    QWidget* pinnedHeader_ = nullptr;
    std::map<WorkspacePanelId, WorkspacePanel*> panels_;
    std::vector<QPointer<WorkspaceDropSlot>> slots_;
};

// A surface's workspace: picks the one- or two-column view model for the room it is given.
class WorkspaceLayout : public QWidget {
    Q_OBJECT
public:
    WorkspaceLayout(ProviderContainer& container, WorkspaceSurfaceId surface, QWidget* parent = nullptr);

    WorkspaceResponsiveLayout* responsiveLayout() const { return responsive_; }
    WorkspaceSurfaceLayout* surfaceLayout() const { return surfaceLayout_; }
    WorkspaceViewportMode viewportMode() const;

private:
    void updateViewModel();

    WorkspaceLayoutViewModelValue& single_;
    WorkspaceLayoutViewModelValue& dual_;
    WorkspaceResponsiveLayout* responsive_;
    WorkspaceSurfaceLayout* surfaceLayout_;
};

}  // namespace zv
