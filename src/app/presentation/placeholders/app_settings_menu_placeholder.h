#pragma once

#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QWidgetAction>

#include "features/workspace_layout/presentation/widgets/workspace_widget_setup_menu.h"
#include "presentation/theme/theme_colors.h"

namespace zv {

class ProviderContainer;

// One colour theme in the settings menu: a swatch of its colours, its name, and a check mark while
// it is the current theme. A tap chooses it.
class ThemeMenuRow : public QWidget {
    Q_OBJECT
public:
    explicit ThemeMenuRow(ThemeColors theme, QWidget* parent = nullptr);

    const ThemeColors& theme() const { return theme_; }
    bool isCurrent() const;

signals:
    void chosen();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ThemeColors theme_;
    bool hovered_ = false;
    bool pressed_ = false;
};

// Stand-in for the settings menu of the title bar until the settings subsystem exists. It offers
// "Widget Setup" for the current tab's surface (none on the Simulation tab) and the colour themes,
// the current one marked, so a theme can be chosen and panels hidden meanwhile.
class AppSettingsMenuPlaceholder : public QToolButton {
    Q_OBJECT
public:
    explicit AppSettingsMenuPlaceholder(ProviderContainer& container, QWidget* parent = nullptr);

    // The menu the button opens (without waiting in a loop of its own, so the window keeps
    // running while it is open).
    QMenu* settingsMenu() const { return menu_; }
    // The "Widget Setup" entry for the current tab's surface; none on the Simulation tab. Follows
    // the tab each time the menu opens.
    WorkspaceWidgetSetupMenu* widgetSetupEntry() const { return widgetSetup_; }
    void refreshWidgetSetup();
    QList<ThemeMenuRow*> themeRows() const;

private:
    ProviderContainer& container_;
    QMenu* menu_ = nullptr;
    QPointer<QWidgetAction> widgetSetupAction_;
    QPointer<WorkspaceWidgetSetupMenu> widgetSetup_;
    QAction* themesStart_ = nullptr;
    QElapsedTimer menuClosedAt_;
};

}  // namespace zv
