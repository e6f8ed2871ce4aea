/*
 * Carries what a setup list needs for one panel: its id, title and visibility.
 */
#pragma once

#include <QString>

#include "features/workspace_layout/domain/entities/workspace_panel_id.h"

namespace zv {

struct WorkspaceWidgetSetupItem {
    WorkspacePanelId panelId;
    QString title;
    bool isVisible = true;
    friend bool operator==(const WorkspaceWidgetSetupItem&, const WorkspaceWidgetSetupItem&) = default;
};

}  // namespace zv
