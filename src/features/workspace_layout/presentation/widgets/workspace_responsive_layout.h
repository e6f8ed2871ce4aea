#pragma once

#include <QWidget>

#include "features/workspace_layout/domain/policies/workspace_responsive_policy.h"

namespace zv {

// Decides one or two columns from the room its parent gives it, with hysteresis, and gives that room
// to its single child whatever the child's own minimum size is.
class WorkspaceResponsiveLayout : public QWidget {
    Q_OBJECT
public:
    WorkspaceResponsiveLayout(WorkspaceResponsivePolicy policy, WorkspaceViewportMode initialMode,
                              QWidget* parent = nullptr);

    void setChild(QWidget* child);
    WorkspaceLayoutMetrics metrics() const { return WorkspaceLayoutMetrics{previousMode_}; }
    QSize minimumSizeHint() const override { return {0, 0}; }
    QSize sizeHint() const override { return {0, 0}; }

signals:
    void viewportModeChanged(zv::WorkspaceViewportMode mode);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    WorkspaceResponsivePolicy policy_;
    WorkspaceViewportMode previousMode_;
    QWidget* child_ = nullptr;
};

}  // namespace zv
