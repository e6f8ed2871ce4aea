#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QColor>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/async/event_stream.h"

namespace zv {

class RootNavigator;

struct RouteOptions {
    // A press on the scrim outside the panel, or Escape, removes the route without a result.
    bool dismissOnPressOutside = false;
    // Escape removes the route without a result; unset follows dismissOnPressOutside.
    std::optional<bool> dismissOnEscape;
    // Asked before Escape or a press outside removes the route; false keeps it open (a route that
    // is busy refuses). Empty means it may always close.
    std::function<bool()> mayClose;
    QColor scrimColor{0, 0, 0, 138};
};

// One route of the navigator: a scrim over everything beneath it with its panel in the middle.
// Deleted with its panel once it has been removed.
class NavigatorRoute : public QWidget {
    Q_OBJECT
public:
    ~NavigatorRoute() override;

    QWidget* panel() const { return panel_; }
    const RouteOptions& options() const { return options_; }
    RootNavigator* navigator() const { return navigator_; }
    // Still on its navigator's stack.
    bool isOpen() const { return open_; }

    // The route holding widget (widget itself when it is one), or none.
    static NavigatorRoute* of(const QWidget* widget);

    // Escape and the press outside: removes the route without a result when it is dismissible and
    // may close now. Answers whether it was removed.
    bool maybeDismiss();
    bool maybeDismissByEscape();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class RootNavigator;
    NavigatorRoute(RootNavigator* navigator, QWidget* panel, RouteOptions options);
    void complete(QVariant result);
    void layoutPanel();

    RootNavigator* navigator_;
    QPointer<QWidget> panel_;
    RouteOptions options_;
    EventStream<QVariant> done_;
    bool open_ = true;
    bool completed_ = false;
    QPointer<QWidget> focusBefore_;
};

// The root view's stack of routes: modal panels inside the window, each over a scrim that keeps the
// pointer away from what lies beneath. The base (the home content) fills the navigator under every
// route. A window that has no navigator gets one laid over it when a widget in it first asks, shown
// only while it holds a route.
class RootNavigator : public QWidget {
    Q_OBJECT
public:
    explicit RootNavigator(QWidget* base = nullptr, QWidget* parent = nullptr);
    ~RootNavigator() override;

    QWidget* base() const { return base_; }
    // Bottom to top.
    QList<NavigatorRoute*> routes() const;
    NavigatorRoute* topRoute() const;

    // Opens panel (taking it) as the new top route. The task completes once, with the result the
    // route is removed with: an invalid QVariant when removed without one, also when the window
    // goes away with the route in it. NavigatorRoute::of(panel) gives the route at once.
    QCoro::Task<QVariant> push(QWidget* panel, RouteOptions options = {});
    // Removes exactly route, wherever it stands; the routes above it stay open. False when route is
    // not open here.
    bool pop(NavigatorRoute* route, QVariant result = {});

    // The navigator above widget, else one elsewhere in its window, else a new one laid over its
    // window. None without a widget.
    static RootNavigator* of(QWidget* widget);

    // Removes every open route of every navigator in window (window itself included), topmost first,
    // without a result and whether or not a route may close now: a run that ends with dialogs open
    // (a termination signal, a tour that failed under a dialog) ends their waits while what they
    // reach still exists. Answers how many were removed; their waits resume on the event loop.
    static int closeAllRoutes(QWidget* window);

signals:
    void routesChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class NavigatorRoute;
    void followHost();

    QPointer<QWidget> base_;
    std::vector<NavigatorRoute*> routes_;
    // Laid over a window that had no navigator: follows its size, hidden while empty.
    bool overlay_ = false;
};

}  // namespace zv
