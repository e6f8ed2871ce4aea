#pragma once

#include <memory>
#include <vector>

#include <QWidget>

#include "features/workspace_layout/domain/entities/workspace_column_id.h"
#include "features/workspace_layout/presentation/providers/workspace_drag_notifier.h"

class QScrollArea;
class QVBoxLayout;

namespace zv {

class WorkspaceDropSlot;

// The width a column gives its panels, beside its scroll bar.
inline constexpr int kWorkspaceColumnContentWidth = 490;

// A 490 px scrolling column: its children in order, then the column-end slot filling the rest.
class WorkspaceLayoutColumn : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceLayoutColumn(WorkspaceColumnId columnId, QWidget* parent = nullptr);

    // Children are borrowed (re-parented into the column); the end slot is owned from now on.
    void setChildren(const std::vector<QWidget*>& children, WorkspaceDropSlot* endSlot);
    QScrollArea* scrollArea() const { return scroll_; }

private:
    QScrollArea* scroll_;
    QWidget* content_;
    QVBoxLayout* list_;
};

// Draws the accent outline over a column while a drag runs on the surface.
class WorkspaceColumnBoundary : public QWidget {
    Q_OBJECT
public:
    WorkspaceColumnBoundary(WorkspaceColumnId columnId, std::shared_ptr<WorkspaceDragNotifier> drag,
                            WorkspaceLayoutColumn* column, QWidget* parent = nullptr);
    void setDragEnabled(bool enabled);
    bool isOutlineVisible() const;
    WorkspaceLayoutColumn* column() const { return column_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    std::shared_ptr<WorkspaceDragNotifier> drag_;  // shared: the drag state lives while a widget holds it
    WorkspaceLayoutColumn* column_;
    QWidget* outline_;
    bool dragEnabled_ = false;
};

}  // namespace zv
