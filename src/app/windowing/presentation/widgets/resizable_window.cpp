/*
 * Frames a child widget with eight resize handles and a drag band. Each layout pass settles on one
 * effective size, gives it to the child and derives the handle rectangles from it. Passes run at
 * construction, on a resize and on a window state change. Presses on a handle or in the band
 * become asynchronous calls on the shared window state notifier, with failures sent to the
 * reporter.
 */
#include "app/windowing/presentation/widgets/resizable_window.h"

#include <algorithm>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include "app/services/unhandled_failure_reporter.h"
#include "app/windowing/di/providers/windowing_providers.h"

namespace zv {

namespace {

// A resize handle: a drag that starts in it resizes the window from its edge or corner.
class ResizeHandle : public QWidget {
public:
    ResizeHandle(ProviderContainer& container, WindowResizeDirection direction, QWidget* parent)
        : QWidget(parent), container_(container), direction_(direction) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // Other buttons stop here too: a mouse event arrives accepted, so returning without
        // ignore() keeps it from the parent.
        if (event->button() != Qt::LeftButton) return;
        auto task = [](WindowStateNotifier& n, WindowResizeDirection d) -> QCoro::Task<> {
            co_await n.startResize(d);
        };
        runReportingFailures(task(container_.read(windowStateNotifierProvider), direction_),
                             QStringLiteral("ResizableWindow"));
        event->accept();
    }

private:
    ProviderContainer& container_;
    WindowResizeDirection direction_;
};

}  // namespace

// The order here ties each entry to the widget at the same index in handleWidgets_, so both loops
// must walk this same table.
const std::array<ResizableWindow::Handle, 8>& ResizableWindow::handles() {
    static const std::array<Handle, 8> table{{
        {"window-resize-left", WindowResizeDirection::left, Qt::SizeHorCursor},
        {"window-resize-right", WindowResizeDirection::right, Qt::SizeHorCursor},
        {"window-resize-top", WindowResizeDirection::top, Qt::SizeVerCursor},
        {"window-resize-bottom", WindowResizeDirection::bottom, Qt::SizeVerCursor},
        {"window-resize-top-left", WindowResizeDirection::topLeft, Qt::SizeFDiagCursor},
        {"window-resize-top-right", WindowResizeDirection::topRight, Qt::SizeBDiagCursor},
        {"window-resize-bottom-left", WindowResizeDirection::bottomLeft, Qt::SizeBDiagCursor},
        {"window-resize-bottom-right", WindowResizeDirection::bottomRight, Qt::SizeFDiagCursor},
    }};
    return table;
}

// A screen or state size counts only when both sides are positive; the offered size is taken
// unchecked, so the caller must leave it empty when unusable.
QSizeF ResizableWindow::effectiveSize(std::optional<QSizeF> offered, QSizeF screen, QSizeF stateSize) {
    if (offered) return *offered;
    if (screen.width() > 0 && screen.height() > 0) return screen;
    if (stateSize.width() > 0 && stateSize.height() > 0) return stateSize;
    return {1188, 720};
}

// Corners are squares of twice the border, and the edges fill the gaps between them. For 1188 x
// 720 with border 4, corner is 8, the right edge is at (1184, 8) sized 4 x 704, and the bottom
// right corner is at (1180, 712).
QRectF ResizableWindow::handleGeometry(WindowResizeDirection d, QSizeF size, int border) {
    const double W = size.width();
    const double H = size.height();
    const double corner = 2.0 * border;
    // Clamped because a frame shorter than two corners would give a negative length: height 10
    // with border 4 gives 10 - 16, so 0.
    const double edgeV = std::max(0.0, H - 2 * corner);
    const double edgeH = std::max(0.0, W - 2 * corner);
    switch (d) {
        case WindowResizeDirection::left:
            return {0, corner, double(border), edgeV};
        case WindowResizeDirection::right:
            return {W - border, corner, double(border), edgeV};
        case WindowResizeDirection::top:
            return {corner, 0, edgeH, double(border)};
        case WindowResizeDirection::bottom:
            return {corner, H - border, edgeH, double(border)};
        case WindowResizeDirection::topLeft:
            return {0, 0, corner, corner};
        case WindowResizeDirection::topRight:
            return {W - corner, 0, corner, corner};
        case WindowResizeDirection::bottomLeft:
            return {0, H - corner, corner, corner};
        case WindowResizeDirection::bottomRight:
            return {W - corner, H - corner, corner, corner};
    }
    return {};
}

ResizableWindow::ResizableWindow(ProviderContainer& container, QWidget* child, int resizeBorder,
                                 int dragBandHeight, QWidget* parent)
    : QWidget(parent),
      container_(container),
      child_(child),
      border_(resizeBorder),
      dragBandHeight_(dragBandHeight) {
    setObjectName(QStringLiteral("window-drag-surface"));
    // Reparenting gives this frame ownership of the child and puts the child's geometry in frame
    // coordinates.
    if (child_) child_->setParent(this);
    const auto& table = handles();
    for (std::size_t i = 0; i < table.size(); ++i) {
        auto* h = new ResizeHandle(container_, table[i].direction, this);
        h->setObjectName(QString::fromLatin1(table[i].key));
        h->setCursor(table[i].cursor);
        handleWidgets_[i] = h;
    }
    auto& notifier = container_.read(windowStateNotifierProvider);
    notifier.listen(this, [this](const AppWindowState&, const AppWindowState&) { layoutHandles(); });
    // Must come after the loop above, since the layout dereferences every entry of handleWidgets_.
    layoutHandles();
}

void ResizableWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutHandles();
}

void ResizableWindow::layoutHandles() {
    const auto& state = container_.read(windowStateNotifierProvider).state();
    std::optional<QSizeF> offered;
    if (width() > 0 && height() > 0) offered = QSizeF(size());
    // Without any screen this stays a default QSizeF, whose sides are -1, so effectiveSize passes
    // over it.
    QSizeF screen;
    if (auto* s = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) screen = s->size();
    const QSizeF effective = effectiveSize(offered, screen, state.size);
    if (child_) child_->setGeometry(0, 0, qRound(effective.width()), qRound(effective.height()));
    const auto& table = handles();
    for (std::size_t i = 0; i < table.size(); ++i) {
        auto* h = handleWidgets_[i];
        h->setGeometry(handleGeometry(table[i].direction, effective, border_).toRect());
        // A maximized window has no edges to pull; the state listener brings the handles back on
        // restore.
        h->setVisible(!state.isMaximized);
        // The child covers the whole frame, so the handles must lie above it to receive the mouse.
        h->raise();
    }
}

void ResizableWindow::mousePressEvent(QMouseEvent* event) {
    // As the child fills the frame, a press gets this far only when the widgets above let it
    // through. The band includes its lower limit: with height 50, y = 50 still drags.
    if (event->button() != Qt::LeftButton || !inDragBand(event->position().y())) {
        event->ignore();
        return;
    }
    startDrag();
    event->accept();
}

void ResizableWindow::startDrag() {
    auto task = [](WindowStateNotifier& n) -> QCoro::Task<> { co_await n.startDragging(); };
    runReportingFailures(task(container_.read(windowStateNotifierProvider)),
                         QStringLiteral("ResizableWindow"));
}

}  // namespace zv
