/*
 * Floats one small panel over a widget area and lets the user drag it or resize it from its edges.
 * The host creates, replaces and removes the window; the window turns mouse input into a wanted
 * rectangle, and the host's constrained() turns that into an allowed one. The same function serves
 * the first placement and the area's resizes. The close callback belongs to the window and runs
 * from its destructor.
 */
#include "presentation/navigation/picture_in_picture_host.h"

#include <algorithm>
#include <utility>

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "presentation/theme/theme_provider.h"

namespace zv {

namespace {
using Host = PictureInPictureHost;

// std::clamp is undefined when low exceeds high, so high is raised to low first and low wins:
// within(5, 0, -30) gives 0.
int within(int value, int low, int high) { return std::clamp(value, low, std::max(low, high)); }
}  // namespace

PictureInPictureWindow::PictureInPictureWindow(QWidget* area, QWidget* view, std::function<void()> onClosed)
    : QWidget(area), view_(view), onClosed_(std::move(onClosed)) {
    setObjectName(QStringLiteral("picture-in-picture-window"));
    // Moves must arrive without a pressed button so the cursor can change over the edges.
    setMouseTracking(true);
    auto* layout = new QVBoxLayout(this);
    // Leaves a bare band as wide as the grip around the view, so edge presses reach this window
    // and not the view.
    layout->setContentsMargins(Host::grip, Host::grip, Host::grip, Host::grip);
    // Adding the view to the layout makes it a child of this window, which then deletes it.
    if (view_) layout->addWidget(view_);
    setGeometry(Host::startGeometry(area->size()));
    bindTheme(this, [this](const ThemeColors& colors) {
        background_ = colors.primaryColor;
        border_ = colors.secondaryColor;
        update();
    });
}

PictureInPictureWindow::~PictureInPictureWindow() {
    // The member is emptied before the call, so the callback cannot run twice. A standard
    // exception is logged here, since one leaving a destructor would end the program.
    if (auto closed = std::exchange(onClosed_, {})) {
        try {
            closed();
        } catch (const std::exception& e) {
            devLogError(QStringLiteral("Picture-in-picture close callback failed"),
                        QStringLiteral("PictureInPicture"), errorText(e));
        }
    }
}

void PictureInPictureWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A darker outline stands for the lift over the page.
    p.setPen(QPen(QColor(0, 0, 0, 110), 2));
    p.setBrush(background_);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
    p.setPen(QPen(border_, 1));
    p.setBrush(Qt::NoBrush);
    // The 2 pixel outline covers the outermost two pixels; an inset of 2.5 puts this 1 pixel line
    // directly inside it.
    p.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 4, 4);
}

// A corner yields two edges and the interior none. At width 550, x from 0 to 5 is the left band
// and x from 544 to 549 the right one.
Qt::Edges PictureInPictureWindow::edgesAt(QPoint local) const {
    Qt::Edges edges;
    if (local.x() < Host::grip) edges |= Qt::LeftEdge;
    if (local.x() >= width() - Host::grip) edges |= Qt::RightEdge;
    if (local.y() < Host::grip) edges |= Qt::TopEdge;
    if (local.y() >= height() - Host::grip) edges |= Qt::BottomEdge;
    return edges;
}

namespace {
Qt::CursorShape cursorFor(Qt::Edges e) {
    const bool h = e & (Qt::LeftEdge | Qt::RightEdge);
    const bool v = e & (Qt::TopEdge | Qt::BottomEdge);
    if (h && v) {
        // Top-left and bottom-right share the falling diagonal; the other two corners take the
        // rising one.
        const bool falling =
            ((e & Qt::LeftEdge) && (e & Qt::TopEdge)) || ((e & Qt::RightEdge) && (e & Qt::BottomEdge));
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    if (h) return Qt::SizeHorCursor;
    if (v) return Qt::SizeVerCursor;
    return Qt::OpenHandCursor;
}
}  // namespace

void PictureInPictureWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Presses the view leaves alone land here: at the edges they resize, elsewhere they move.
    dragEdges_ = edgesAt(mapFromGlobal(event->globalPosition().toPoint()));
    dragging_ = true;
    // Kept in global coordinates, because local ones would shift as the window moves under the
    // pointer.
    pressGlobal_ = event->globalPosition().toPoint();
    pressGeometry_ = geometry();
    // Set by the press itself, so even a click without movement stops the window from returning to
    // its start corner on area resizes.
    placedByUser_ = true;
    if (!dragEdges_) setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void PictureInPictureWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        setCursor(cursorFor(edgesAt(mapFromGlobal(event->globalPosition().toPoint()))));
        return;
    }
    // Measured from the press, not from the previous event, so movement cut off by the limits does
    // not add up and the grabbed point meets the pointer again on the way back.
    const QPoint d = event->globalPosition().toPoint() - pressGlobal_;
    QRect wanted = pressGeometry_;
    if (!dragEdges_) {
        wanted.translate(d);
    } else {
        if (dragEdges_ & Qt::LeftEdge) wanted.setLeft(wanted.left() + d.x());
        if (dragEdges_ & Qt::RightEdge) wanted.setRight(wanted.right() + d.x());
        if (dragEdges_ & Qt::TopEdge) wanted.setTop(wanted.top() + d.y());
        if (dragEdges_ & Qt::BottomEdge) wanted.setBottom(wanted.bottom() + d.y());
    }
    if (auto* area = parentWidget()) setGeometry(Host::constrained(wanted, dragEdges_, area->size()));
    event->accept();
}

void PictureInPictureWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        setCursor(cursorFor(edgesAt(mapFromGlobal(event->globalPosition().toPoint()))));
        event->accept();
        return;
    }
    event->ignore();
}

PictureInPictureHost::PictureInPictureHost(QWidget* area) : QObject(area), area_(area) {
    setObjectName(QStringLiteral("picture-in-picture-host"));
    area->installEventFilter(this);
}

// The window is a child of the area, not of the host, so it has to be deleted here; its close
// callback runs during this call.
PictureInPictureHost::~PictureInPictureHost() { delete window_.data(); }

// The search starts at the widget itself, and the empty name matches a host of any name.
PictureInPictureHost* PictureInPictureHost::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* host = w->findChild<PictureInPictureHost*>(QString(), Qt::FindDirectChildrenOnly))
            return host;
    }
    return nullptr;
}

PictureInPictureWindow* PictureInPictureHost::show(QWidget* view, std::function<void()> onClosed) {
    remove();
    // The view was handed over, so without an area it is deleted and the callback runs at once;
    // the caller gets its close notice either way.
    if (!area_) {
        delete view;
        if (onClosed) onClosed();
        return nullptr;
    }
    auto* w = new PictureInPictureWindow(area_, view, std::move(onClosed));
    window_ = w;
    w->show();
    w->raise();
    return w;
}

void PictureInPictureHost::remove() {
    auto* w = window_.data();
    if (!w) return;
    // Cleared before the deferred deletion, so window() and the resize filter no longer see the
    // outgoing window. deleteLater() lets a call from one of its own event handlers finish first.
    window_ = nullptr;
    w->hide();
    w->deleteLater();
}

QRect PictureInPictureHost::startGeometry(QSize area) {
    // In a 1280 x 720 area this gives (16, 529) at 550 x 175.
    const QRect wanted(QPoint(startMargin, area.height() - startMargin - startSize.height()), startSize);
    return constrained(wanted, {}, area);
}

QRect PictureInPictureHost::constrained(QRect wanted, Qt::Edges edges, QSize area) {
    QRect r = wanted;
    // A resize keeps the opposite edge where it is and stops at the size limits and the area.
    if (edges & Qt::LeftEdge) {
        const int right = r.right();
        // QRect::right() is left + width - 1, hence the + 1. With x 100 and width 550, dragging
        // the left edge to 300 asks for 350, is raised to 500 and puts the left at 150, so the
        // right edge stays at 649.
        const int w = std::clamp(right + 1 - std::max(0, r.left()), minimumSize.width(), maximumSize.width());
        r.setLeft(right + 1 - w);
    } else if (edges & Qt::RightEdge) {
        r.setWidth(std::clamp(std::min(r.width(), area.width() - r.left()), minimumSize.width(),
                              maximumSize.width()));
    }
    if (edges & Qt::TopEdge) {
        const int bottom = r.bottom();
        const int h =
            std::clamp(bottom + 1 - std::max(0, r.top()), minimumSize.height(), maximumSize.height());
        r.setTop(bottom + 1 - h);
    } else if (edges & Qt::BottomEdge) {
        r.setHeight(std::clamp(std::min(r.height(), area.height() - r.top()), minimumSize.height(),
                               maximumSize.height()));
    }
    // Within the limits and no larger than the area allows, then moved inside it.
    const QSize size(within(std::min(r.width(), area.width()), minimumSize.width(), maximumSize.width()),
                     within(std::min(r.height(), area.height()), minimumSize.height(), maximumSize.height()));
    // The minimum size outranks a small area: 400 pixels of width still give a window 500 wide,
    // placed at x 0 and reaching past the right side.
    return QRect(QPoint(within(r.x(), 0, area.width() - size.width()),
                        within(r.y(), 0, area.height() - size.height())),
                 size);
}

bool PictureInPictureHost::eventFilter(QObject* watched, QEvent* event) {
    // The size before a shrink is not stored, so a window placed by the user stays smaller when
    // the area grows again.
    if (watched == area_ && event->type() == QEvent::Resize && window_) {
        // Until the user moves it, the window keeps its corner; afterwards it only stays inside.
        window_->setGeometry(window_->placedByUser_ ? constrained(window_->geometry(), {}, area_->size())
                                                    : startGeometry(area_->size()));
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace zv
