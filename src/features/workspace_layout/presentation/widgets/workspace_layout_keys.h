/*
 * Builds object names from a fixed prefix and the value names of the ids involved. Names for a
 * place before a panel join column and panel with a colon, so the same panel yields a different
 * name in each column. Nothing is stored or registered here; a widget carries a name only once its
 * owner sets it.
 */
#pragma once

#include <QString>

#include "features/workspace_layout/domain/entities/workspace_column_id.h"
#include "features/workspace_layout/domain/entities/workspace_panel_id.h"
#include "features/workspace_layout/domain/entities/workspace_surface_id.h"

namespace zv {

// objectNames of the workspace's elements; tests and accessibility tools find them by these.
struct WorkspaceLayoutKeys {
    static QString surface(WorkspaceSurfaceId s) {
        return QStringLiteral("workspace-surface:") + valueName(s);
    }
    static QString column(WorkspaceColumnId c) { return QStringLiteral("workspace-column:") + valueName(c); }
    static QString columnBoundary(WorkspaceColumnId c) {
        return QStringLiteral("workspace-column-boundary:") + valueName(c);
    }
    // The surface is not part of the name, so a search for a panel has to start from the widget of
    // the right surface. The colon ends the prefix and keeps it apart from the longer panel
    // prefixes below.
    static QString panel(WorkspacePanelId p) { return QStringLiteral("workspace-panel:") + valueName(p); }
    static QString panelHeader(WorkspacePanelId p) {
        return QStringLiteral("workspace-panel-header:") + valueName(p);
    }
    static QString panelToggle(WorkspacePanelId p) {
        return QStringLiteral("workspace-panel-toggle:") + valueName(p);
    }
    static QString panelContent(WorkspacePanelId p) {
        return QStringLiteral("workspace-panel-content:") + valueName(p);
    }
    static QString dragFeedback(WorkspacePanelId p) {
        return QStringLiteral("workspace-drag-feedback:") + valueName(p);
    }
    // The order is prefix, column, panel; swapping the last two would break lookups.
    static QString dropBefore(WorkspaceColumnId c, WorkspacePanelId p) {
        return QStringLiteral("workspace-drop-before:") + valueName(c) + QLatin1Char(':') + valueName(p);
    }
    static QString dropBeforeIndicator(WorkspaceColumnId c, WorkspacePanelId p) {
        return QStringLiteral("workspace-drop-before-indicator:") + valueName(c) + QLatin1Char(':') +
               valueName(p);
    }
    // A column has a single end, so no panel id is needed.
    static QString dropEnd(WorkspaceColumnId c) {
        return QStringLiteral("workspace-drop-end:") + valueName(c);
    }
    static QString dropEndIndicator(WorkspaceColumnId c) {
        return QStringLiteral("workspace-drop-end-indicator:") + valueName(c);
    }
    // Keyed by the panel alone, because the activation half belongs to the panel and moves between
    // columns with it.
    static QString panelDropBeforeActivation(WorkspacePanelId p) {
        return QStringLiteral("workspace-panel-drop-before-activation:") + valueName(p);
    }
    static QString panelDropAfterActivation(WorkspacePanelId p) {
        return QStringLiteral("workspace-panel-drop-after-activation:") + valueName(p);
    }
    static QString previewSecondaryDrop() { return QStringLiteral("workspace-preview-secondary-drop"); }
};

}  // namespace zv
