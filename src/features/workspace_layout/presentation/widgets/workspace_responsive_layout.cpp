/*
 * Resolves the viewport mode anew on each resize, starting from the previous mode, and stretches
 * the child over the whole area.
 */
#include "features/workspace_layout/presentation/widgets/workspace_responsive_layout.h"

#include <QResizeEvent>

namespace zv {

WorkspaceResponsiveLayout::WorkspaceResponsiveLayout(WorkspaceResponsivePolicy policy,
                                                     WorkspaceViewportMode initialMode, QWidget* parent)
    : QWidget(parent), policy_(policy), previousMode_(initialMode) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void WorkspaceResponsiveLayout::setChild(QWidget* child) {
    child_ = child;
    if (child_) {
        child_->setParent(this);
        child_->setGeometry(rect());
        child_->show();
    }
}

void WorkspaceResponsiveLayout::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const auto mode = policy_.resolve(previousMode_, width(), height());
    const bool changed = mode != previousMode_;
    // Stored before the signal, so a slot calling metrics() sees the new mode. The child is sized
    // last, which also covers one swapped in by a slot.
    previousMode_ = mode;
    if (changed) emit viewportModeChanged(mode);
    if (child_) child_->setGeometry(rect());
}

}  // namespace zv
