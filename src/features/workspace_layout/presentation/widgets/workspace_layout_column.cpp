/*
 * Provides the scrolling column that holds panels and drop slots, and a wrapper that outlines it
 * during a drag. The column keeps a vertical list inside a scroll area and swaps the whole list in
 * one setChildren call. The boundary adopts a column and lays an overlay on it, shown while
 * dragging is enabled and the shared drag notifier reports an active drag.
 */
#include "features/workspace_layout/presentation/widgets/workspace_layout_column.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "features/workspace_layout/presentation/widgets/workspace_drop_slot.h"
#include "features/workspace_layout/presentation/widgets/workspace_layout_keys.h"
#include "presentation/theme/theme_colors.h"

namespace zv {

WorkspaceLayoutColumn::WorkspaceLayoutColumn(WorkspaceColumnId columnId, QWidget* parent) : QWidget(parent) {
    setObjectName(WorkspaceLayoutKeys::column(columnId));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The panels are laid out for 490 px (Camera Information is exactly that wide); the scroll bar
    // stands beside them instead of taking its width from them.
    setFixedWidth(kWorkspaceColumnContentWidth + scroll_->verticalScrollBar()->sizeHint().width());
    scroll_->viewport()->setAutoFillBackground(false);
    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    list_ = new QVBoxLayout(content_);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(0);
    scroll_->setWidget(content_);
    // Set again because setWidget turns the background fill on.
    content_->setAutoFillBackground(false);
    outer->addWidget(scroll_);
}

// Deleting a layout item leaves its widget alive, so a child that is not listed again stays
// parented to the content until the caller moves it. The end slot may be null, which leaves the
// list without a filler.
void WorkspaceLayoutColumn::setChildren(const std::vector<QWidget*>& children, WorkspaceDropSlot* endSlot) {
    // Take every item out; widgets that are not listed again are the caller's to park or delete.
    while (auto* item = list_->takeAt(0)) delete item;
    // A panel that grows (the Logger) takes the column's spare room; otherwise the end slot does.
    bool anyGrows = false;
    for (auto* child : children) {
        child->setParent(content_);
        // Compared exactly, so MinimumExpanding gets no stretch here.
        const bool grows = child->sizePolicy().verticalPolicy() == QSizePolicy::Expanding;
        anyGrows = anyGrows || grows;
        list_->addWidget(child, grows ? 1 : 0);
        // A change of parent hides a widget, so it has to be shown again.
        child->show();
    }
    if (endSlot) {
        endSlot->setParent(content_);
        list_->addWidget(endSlot, anyGrows ? 0 : 1);
        endSlot->show();
    }
}

namespace {

class OutlineOverlay : public QWidget {
public:
    explicit OutlineOverlay(QWidget* parent) : QWidget(parent) {
        // The overlay covers the whole column, so pointer events have to pass through to the
        // panels and slots below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(KitColors::accentOrange, 1.5));
        p.setBrush(Qt::NoBrush);
        // The 1.5 px pen reaches 0.75 px to either side of its path; the 1 px inset keeps the line
        // inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
    }
};

}  // namespace

WorkspaceColumnBoundary::WorkspaceColumnBoundary(WorkspaceColumnId columnId,
                                                 std::shared_ptr<WorkspaceDragNotifier> drag,
                                                 WorkspaceLayoutColumn* column, QWidget* parent)
    : QWidget(parent), drag_(std::move(drag)), column_(column) {
    setObjectName(WorkspaceLayoutKeys::columnBoundary(columnId));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    column_->setParent(this);
    layout->addWidget(column_);
    outline_ = new OutlineOverlay(this);
    outline_->hide();
    connect(drag_.get(), &NotifierBase::changed, this, [this] { refresh(); });
}

void WorkspaceColumnBoundary::setDragEnabled(bool enabled) {
    dragEnabled_ = enabled;
    refresh();
}

// Worked out from the flag and the drag state, not from the overlay, so the answer holds even
// while the column itself is hidden.
bool WorkspaceColumnBoundary::isOutlineVisible() const { return dragEnabled_ && drag_->state().isActive(); }

void WorkspaceColumnBoundary::refresh() {
    outline_->setVisible(isOutlineVisible());
    if (outline_->isVisible()) outline_->raise();
}

void WorkspaceColumnBoundary::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The overlay is not in the layout and has to follow the size by hand.
    outline_->setGeometry(rect());
}

}  // namespace zv
