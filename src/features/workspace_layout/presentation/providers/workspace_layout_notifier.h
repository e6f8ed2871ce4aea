#pragma once

#include <memory>

#include "core/errors/app_errors.h"
#include "core/state/state_notifier.h"
#include "features/workspace_layout/domain/usecases/create_default_workspace_board.h"
#include "features/workspace_layout/domain/usecases/move_workspace_panel.h"
#include "features/workspace_layout/presentation/state/workspace_layout_state.h"

namespace zv {

// Thrown when a toggle names a panel that is not on the surface's board.
class WorkspacePanelArgumentError : public ArgumentError {
public:
    explicit WorkspacePanelArgumentError(WorkspacePanelId invalidValue)
        : ArgumentError(QStringLiteral("Panel is not on surface.")), invalidValue_(invalidValue) {}
    QString name() const { return QStringLiteral("panelId"); }
    WorkspacePanelId invalidValue() const { return invalidValue_; }

private:
    WorkspacePanelId invalidValue_;
};

// The arrangement of one surface; changes only by user action and lasts for the run.
class WorkspaceLayoutNotifier : public StateNotifier<WorkspaceLayoutState> {
public:
    WorkspaceLayoutNotifier(WorkspaceSurfaceId surfaceId,
                            const CreateDefaultWorkspaceBoard& createDefaultBoard,
                            const MoveWorkspacePanel& movePanel, QObject* parent = nullptr);

    // Throws the move's WorkspaceLayoutFailure and keeps the state.
    void movePanel(const WorkspaceDropIntent& intent, WorkspacePanelId panelId);
    void toggleCollapsed(WorkspacePanelId panelId);
    void toggleVisibility(WorkspacePanelId panelId);

private:
    void ensurePanelExists(WorkspacePanelId panelId) const;

    const MoveWorkspacePanel& move_;
};

}  // namespace zv
