#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

#include "features/workspace_layout/domain/entities/workspace_panel_id.h"
#include "presentation/theme/theme_colors.h"

class QLabel;
class QHBoxLayout;

namespace zv {

class InteractiveButton;

// 55 px header of a panel: title (and header info) on the title-bar colour, header actions and the
// collapse toggle at the right.
class WorkspacePanelHeader : public QWidget {
    Q_OBJECT
public:
    // The panel turns the title bar into its drag handle while dragging is enabled.
    WorkspacePanelHeader(WorkspacePanelId panelId, QWidget* headerInfo, QWidget* headerActions,
                         QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // Replaces (and deletes) the header info and header actions shown before; either may be none.
    void setExtras(QWidget* headerInfo, QWidget* headerActions);
    QWidget* headerInfo() const { return info_; }
    QWidget* headerActions() const { return actions_; }
    void setCollapsed(bool collapsed);
    void setColors(const ThemeColors& colors);
    QWidget* titleBar() const { return titleBar_; }
    InteractiveButton* toggle() const { return toggle_; }

signals:
    void collapseToggled();

private:
    void updateToggle();

    WorkspacePanelId panelId_;
    QString title_;
    bool collapsed_ = false;
    QWidget* titleBar_;
    QHBoxLayout* row_;
    QHBoxLayout* titleRow_;
    QLabel* titleLabel_;
    QPointer<QWidget> info_;
    QPointer<QWidget> actions_;
    InteractiveButton* toggle_;
};

}  // namespace zv
