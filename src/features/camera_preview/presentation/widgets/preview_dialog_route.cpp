/*
 * Pushes a dialog panel onto the navigator found from its context, either returning a task that
 * ends with the route or answering at once; an empty result from the shared helper means the panel
 * is already deleted.
 */
#include "features/camera_preview/presentation/widgets/preview_dialog_route.h"

#include <optional>

#include <QPointer>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include "presentation/navigation/root_navigator.h"

namespace zv {

namespace {

std::optional<QCoro::Task<QVariant>> pushPreviewDialogRoute(QWidget* panel, QWidget* context) {
    RootNavigator* navigator = RootNavigator::of(context);
    if (!navigator) {
        delete panel;
        return std::nullopt;
    }
    RouteOptions options;
    options.dismissOnPressOutside = false;
    options.dismissOnEscape = true;
    return navigator->push(panel, options);
}

// Takes the task by value so that it lives in the coroutine while the route is open, and drops the
// route's result.
QCoro::Task<void> previewDialogRouteClosed(QCoro::Task<QVariant> route) { co_await std::move(route); }

QCoro::Task<void> previewDialogRouteNotShown() { co_return; }

}  // namespace

QCoro::Task<void> showPreviewDialogRoute(QWidget* panel, QWidget* context) {
    auto pushed = pushPreviewDialogRoute(panel, context);
    if (!pushed) return previewDialogRouteNotShown();
    return previewDialogRouteClosed(std::move(*pushed));
}

bool openPreviewDialogRoute(QWidget* panel, QWidget* context) {
    // The push may itself destroy the panel, which clears this guard and turns the answer to
    // false.
    QPointer<QWidget> guard(panel);
    const bool pushed = pushPreviewDialogRoute(panel, context).has_value();
    return pushed && guard;
}

}  // namespace zv
