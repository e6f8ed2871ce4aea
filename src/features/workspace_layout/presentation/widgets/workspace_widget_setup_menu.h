#pragma once

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include "core/di/provider_container.h"
#include "features/workspace_layout/domain/entities/workspace_surface_id.h"
#include "features/workspace_layout/presentation/models/workspace_widget_setup_item.h"
#include "presentation/theme/theme_colors.h"

class QLabel;
class QVBoxLayout;

namespace zv {

class WorkspaceWidgetSetupPopup;

// Menu row colours by state: pressed, else hovered, else normal.
struct WorkspaceMenuColors {
    QColor normal;
    QColor hovered;
    QColor pressed;
    static WorkspaceMenuColors from(const ThemeColors& theme) {
        return {theme.primaryColor, theme.buttonHoverColor, theme.buttonPressedColor};
    }
};

// A 230 x 40 row with a check box and a title; a tap calls the callback and leaves the menu open.
class WorkspaceCheckboxMenuItem : public QWidget {
    Q_OBJECT
public:
    WorkspaceCheckboxMenuItem(const WorkspaceWidgetSetupItem& item, QWidget* parent = nullptr);
    void setItem(const WorkspaceWidgetSetupItem& item);
    WorkspacePanelId panelId() const { return panelId_; }
    bool isTicked() const { return ticked_; }
    bool isHovered() const { return hovered_; }
    bool isPressed() const { return pressed_; }
    QColor backgroundColor() const;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    WorkspacePanelId panelId_ = WorkspacePanelId::ospProfile;
    QString title_;
    bool ticked_ = false;
    bool hovered_ = false;
    bool pressed_ = false;
};

// The "Widget Setup" entry of the title bar's settings menu for one surface. Clicking it opens the
// list of that surface's panels with a check box each.
class WorkspaceWidgetSetupMenu : public QWidget {
    Q_OBJECT
public:
    WorkspaceWidgetSetupMenu(ProviderContainer& container, WorkspaceSurfaceId surfaceId,
                             QWidget* parent = nullptr);
    ~WorkspaceWidgetSetupMenu() override;

    WorkspaceSurfaceId surfaceId() const { return surfaceId_; }
    void openSubMenu();
    // The open list, or none.
    WorkspaceWidgetSetupPopup* subMenu() const { return popup_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ProviderContainer& container_;
    WorkspaceSurfaceId surfaceId_;
    QPointer<WorkspaceWidgetSetupPopup> popup_;
    bool hovered_ = false;
    bool pressed_ = false;
};

// The opened sub-menu: one check-box row per item, rebuilt whenever the items change. It lives
// while its entry does.
class WorkspaceWidgetSetupPopup : public QFrame {
    Q_OBJECT
public:
    WorkspaceWidgetSetupPopup(ProviderContainer& container, WorkspaceSurfaceId surfaceId,
                              QWidget* parent = nullptr);
    // Rows in menu order.
    QList<WorkspaceCheckboxMenuItem*> rows() const;

private:
    void rebuild();

    ProviderContainer& container_;
    WorkspaceSurfaceId surfaceId_;
    QVBoxLayout* list_;
};

}  // namespace zv
