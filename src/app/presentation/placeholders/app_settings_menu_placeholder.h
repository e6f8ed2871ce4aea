#pragma once

#include <QPointer>
#include <QToolButton>
#include <QWidgetAction>

#include "features/workspace_layout/presentation/widgets/workspace_widget_setup_menu.h"

namespace zv {

class ProviderContainer;

// Stand-in for the settings menu of the title bar until the settings subsystem exists. It offers
// the colour themes and, on a tab with a workspace, "Widget Setup" for that tab's surface, so a
// theme can be chosen and panels hidden meanwhile.
class AppSettingsMenuPlaceholder : public QToolButton {
    Q_OBJECT
public:
    explicit AppSettingsMenuPlaceholder(ProviderContainer& container, QWidget* parent = nullptr);

    // The "Widget Setup" entry for the current tab's surface; none on the Simulation tab. Follows
    // the tab each time the menu opens.
    WorkspaceWidgetSetupMenu* widgetSetupEntry() const { return widgetSetup_; }
    void refreshWidgetSetup();

private:
    ProviderContainer& container_;
    QPointer<QWidgetAction> widgetSetupAction_;
    QPointer<WorkspaceWidgetSetupMenu> widgetSetup_;
};

}  // namespace zv
