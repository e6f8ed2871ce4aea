/*
 * Stacks modal panels over an optional base widget and gives each caller an awaitable result.
 * push() wraps the panel in a route that covers the navigator, and pop() takes a route off the
 * stack, completes its wait and passes the focus on; outside presses and Escape end in pop() too.
 * The last entry of routes_ is the top. A route's open_ flag tells whether it is still on the
 * stack, and completed_ lets its result go out just once. Windows without a navigator get an
 * overlay one on demand.
 */
#include "presentation/navigation/root_navigator.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace zv {

namespace {

// The stream is taken by value, so the wait outlives the route.
QCoro::Task<QVariant> awaitRouteEnd(EventStream<QVariant> done) {
    auto next = done.next();
    const std::optional<QVariant> result = co_await next;
    // A stream that ends without a value gives an invalid QVariant, the same result as a route
    // destroyed without a pop.
    QVariant value = result.value_or(QVariant());
    co_return value;
}

void focusInside(NavigatorRoute* route) {
    if (!route) return;
    QWidget* panel = route->panel();
    if (panel && panel->focusPolicy() != Qt::NoFocus) {
        panel->setFocus(Qt::OtherFocusReason);
    } else {
        // A panel that refuses focus leaves it to the route, so Escape still reaches
        // keyPressEvent().
        route->setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace

NavigatorRoute::NavigatorRoute(RootNavigator* navigator, QWidget* panel, RouteOptions options)
    : QWidget(navigator), navigator_(navigator), panel_(panel), options_(std::move(options)) {
    setObjectName(QStringLiteral("navigator-route"));
    // Read before push() moves the focus, so pop() can give it back.
    focusBefore_ = QApplication::focusWidget();
    // Must precede layoutPanel(), which centres the panel within the route's current size.
    setGeometry(navigator->rect());
    if (panel_) {
        panel_->setParent(this);
        panel_->installEventFilter(this);
        // A panel deleted by its owner takes its route with it, so no empty scrim stays behind.
        connect(panel_, &QObject::destroyed, this, [this] {
            // open_ is already false when the route deletes the panel in its own destructor, so
            // this pops only if the panel goes first.
            if (open_) navigator_->pop(this);
        });
        panel_->show();
    }
    layoutPanel();
}

NavigatorRoute::~NavigatorRoute() {
    if (open_) {
        // Deleted while still on the stack (its window went away): it leaves the stack first.
        open_ = false;
        auto& routes = navigator_->routes_;
        routes.erase(std::remove(routes.begin(), routes.end(), this), routes.end());
    }
    // Does nothing if pop() has already delivered a result.
    complete(QVariant());
    // Now, while this route is whole: the panel's own clean-up may ask about its route.
    delete panel_.data();
}

NavigatorRoute* NavigatorRoute::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* route = qobject_cast<NavigatorRoute*>(const_cast<QWidget*>(w))) return route;
    }
    return nullptr;
}

bool NavigatorRoute::maybeDismiss() {
    if (!open_ || !options_.dismissOnPressOutside) return false;
    // Asked last, so the callback runs only when a dismissal is otherwise allowed.
    if (options_.mayClose && !options_.mayClose()) return false;
    return navigator_->pop(this);
}

// An unset dismissOnEscape follows dismissOnPressOutside. Set to true while the other is false,
// Escape closes the route and an outside press does not.
bool NavigatorRoute::maybeDismissByEscape() {
    if (!open_ || !options_.dismissOnEscape.value_or(options_.dismissOnPressOutside)) return false;
    if (options_.mayClose && !options_.mayClose()) return false;
    return navigator_->pop(this);
}

void NavigatorRoute::complete(QVariant result) {
    if (completed_) return;
    completed_ = true;
    // The value goes in before the stream closes; the other way round the waiter would see an end
    // without a result.
    done_.add(std::move(result));
    done_.close();
}

void NavigatorRoute::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), options_.scrimColor);
}

void NavigatorRoute::mousePressEvent(QMouseEvent* event) {
    const bool outside = !panel_ || !panel_->geometry().contains(event->position().toPoint());
    if (outside && options_.dismissOnPressOutside) {
        maybeDismiss();
        // Accepted even when mayClose refuses, so the press does not travel on to the parent.
        event->accept();
        return;
    }
    // Never reaches what lies beneath; the window frame around the navigator may still start a drag
    // from its top band.
    event->ignore();
}

void NavigatorRoute::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && options_.dismissOnEscape.value_or(options_.dismissOnPressOutside)) {
        maybeDismissByEscape();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NavigatorRoute::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPanel();
}

bool NavigatorRoute::eventFilter(QObject* watched, QEvent* event) {
    // Qt sends a layout request when the panel's contents change their size needs, and the panel
    // is then resized and centred again.
    if (watched == panel_ && event->type() == QEvent::LayoutRequest) layoutPanel();
    return QWidget::eventFilter(watched, event);
}

// By default a child widget passes Tab up to its parent, which is how presses inside the panel
// arrive here.
bool NavigatorRoute::focusNextPrevChild(bool next) {
    // Tab stays inside the route: nothing beneath a modal panel takes the keyboard.
    QWidget* start = QApplication::focusWidget();
    if (!start || !isAncestorOf(start)) start = this;
    QWidget* w = start;
    do {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w != this && isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (w && w != start);
    // Reports the key as handled even when no widget qualified; false would tell Qt that the focus
    // search had failed.
    return true;
}

void NavigatorRoute::layoutPanel() {
    if (!panel_) return;
    QSize s = panel_->sizeHint();
    // A widget without a layout has no valid size hint by default and keeps its current size. A
    // 400 x 300 panel in a 1000 x 700 route lands at (300, 200).
    if (!s.isValid()) s = panel_->size();
    s = s.expandedTo(panel_->minimumSize()).boundedTo(panel_->maximumSize()).boundedTo(size());
    panel_->setGeometry(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
}

RootNavigator::RootNavigator(QWidget* base, QWidget* parent) : QWidget(parent), base_(base) {
    setObjectName(QStringLiteral("root-navigator"));
    if (base_) {
        base_->setParent(this);
        base_->setGeometry(rect());
        // Changing the parent hides a widget, so it has to be shown again.
        base_->show();
    }
}

RootNavigator::~RootNavigator() {
    // Routes end here, while the navigator is whole, so their waits complete without a result.
    auto routes = std::move(routes_);
    routes_.clear();
    // Deleted from the top down, with open_ cleared first so the route's destructor leaves the
    // stack alone.
    for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
        (*it)->open_ = false;
        delete *it;
    }
}

QList<NavigatorRoute*> RootNavigator::routes() const {
    return QList<NavigatorRoute*>(routes_.begin(), routes_.end());
}

NavigatorRoute* RootNavigator::topRoute() const { return routes_.empty() ? nullptr : routes_.back(); }

QCoro::Task<QVariant> RootNavigator::push(QWidget* panel, RouteOptions options) {
    auto* route = new NavigatorRoute(this, panel, std::move(options));
    routes_.push_back(route);
    if (overlay_) {
        followHost();
        show();
        raise();
    }
    route->show();
    route->raise();
    focusInside(route);
    emit routesChanged();
    // The coroutine runs up to its wait before push() returns, so a caller may await the task
    // later.
    return awaitRouteEnd(route->done_);
}

bool RootNavigator::pop(NavigatorRoute* route, QVariant result) {
    auto it = std::find(routes_.begin(), routes_.end(), route);
    // A route that is no longer on the stack changes nothing, so a second pop just returns false.
    if (it == routes_.end()) return false;
    // Worked out before erase() invalidates the iterator.
    const bool wasTop = std::next(it) == routes_.end();
    routes_.erase(it);
    route->open_ = false;
    route->complete(std::move(result));
    route->hide();
    // Deferred because pop() is often reached from the route's own mouse or key handler, which
    // still has to return.
    route->deleteLater();
    // Removing a route beneath the top leaves the focus where it is. With A below B, popping A
    // keeps the focus in B.
    if (wasTop) {
        if (auto* top = topRoute()) {
            focusInside(top);
        } else if (QWidget* before = route->focusBefore_; before && before->isVisible()) {
            before->setFocus(Qt::OtherFocusReason);
        }
    }
    if (overlay_ && routes_.empty()) hide();
    emit routesChanged();
    return true;
}

RootNavigator* RootNavigator::of(QWidget* widget) {
    if (!widget) return nullptr;
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<RootNavigator*>(w)) return navigator;
    }
    QWidget* window = widget->window();
    // Not limited to direct children, so a navigator anywhere in the window is used before an
    // overlay is created.
    if (auto* navigator = window->findChild<RootNavigator*>()) return navigator;
    auto* navigator = new RootNavigator(nullptr, window);
    navigator->setObjectName(QStringLiteral("root-navigator-overlay"));
    navigator->overlay_ = true;
    navigator->followHost();
    window->installEventFilter(navigator);
    // Stays hidden until a push, as it would otherwise cover the window and take its mouse
    // presses.
    navigator->hide();
    return navigator;
}

// Pops directly, so mayClose is not asked.
int RootNavigator::closeAllRoutes(QWidget* window) {
    if (!window) return 0;
    QList<RootNavigator*> navigators = window->findChildren<RootNavigator*>();
    // findChildren() does not include the window itself.
    if (auto* own = qobject_cast<RootNavigator*>(window)) navigators.prepend(own);
    int closed = 0;
    for (RootNavigator* navigator : navigators) {
        // The top is read afresh each time, since handlers of routesChanged may alter the stack.
        while (NavigatorRoute* top = navigator->topRoute()) {
            if (!navigator->pop(top)) break;
            ++closed;
        }
    }
    return closed;
}

void RootNavigator::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (base_) base_->setGeometry(rect());
    // Resizing a route triggers its resizeEvent(), which centres the panel again.
    for (auto* route : routes_) route->setGeometry(rect());
}

bool RootNavigator::eventFilter(QObject* watched, QEvent* event) {
    if (overlay_ && watched == parentWidget() && event->type() == QEvent::Resize) followHost();
    return QWidget::eventFilter(watched, event);
}

void RootNavigator::followHost() {
    if (auto* host = parentWidget()) setGeometry(host->rect());
}

}  // namespace zv
