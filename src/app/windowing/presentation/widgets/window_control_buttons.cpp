/*
 * Shows the three window buttons and replaces them whenever the window state changes, so icon and
 * enabled state come from the state at hand. Clicks run asynchronous notifier operations with
 * failures reported, except that in dialog mode close pops the enclosing route. Pointers to the
 * buttons are therefore good only until the next state change.
 */
#include "app/windowing/presentation/widgets/window_control_buttons.h"

#include <QAbstractButton>
#include <QHBoxLayout>

#include "app/services/unhandled_failure_reporter.h"
#include "app/windowing/di/providers/windowing_providers.h"
#include "app/windowing/presentation/widgets/window_button.h"
#include "presentation/navigation/root_navigator.h"

namespace zv {

WindowControlButtons::WindowControlButtons(ProviderContainer& container, bool dialogMode, QWidget* parent)
    : QWidget(parent), container_(container), dialogMode_(dialogMode) {
    setObjectName(QStringLiteral("window-control-buttons"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    auto& notifier = container_.read(windowStateNotifierProvider);
    notifier.listen(this, [this](const AppWindowState&, const AppWindowState& next) { rebuild(next); });
    rebuild(notifier.state());
}

void WindowControlButtons::rebuild(const AppWindowState& state) {
    // A click can change the state and so lead here while that button is still handling it;
    // deleteLater lets the handler finish first. On the first run the pointers are null.
    for (auto* b : {minimize_, maximize_, close_}) {
        if (b) b->deleteLater();
    }
    auto& notifier = container_.read(windowStateNotifierProvider);
    // The actions hold a guarded pointer, so a click after the notifier is gone does nothing.
    QPointer<WindowStateNotifier> target(&notifier);
    auto run = [target](QCoro::Task<> (WindowStateNotifier::*op)()) {
        return [target, op] {
            if (target) runReportingFailures(((*target).*op)(), QStringLiteral("WindowControlButtons"));
        };
    };

    minimize_ =
        makeWindowButton(QStringLiteral("minimize"),
                         state.isClosing ? WindowButtonAction{} : run(&WindowStateNotifier::minimize), this);
    minimize_->setObjectName(QStringLiteral("window-minimize-button"));

    maximizeIcon_ = state.isMaximized ? QStringLiteral("normal_screen") : QStringLiteral("full_screen");
    // An empty action disables the button, so a second toggle can't start while one is running.
    const bool canToggle = state.isInitialized && !state.isToggling && !state.isClosing;
    maximize_ = makeWindowButton(
        maximizeIcon_, canToggle ? run(&WindowStateNotifier::toggleMaximize) : WindowButtonAction{}, this);
    maximize_->setObjectName(QStringLiteral("window-maximize-button"));

    WindowButtonAction closeAction;
    // Dialog mode ignores isClosing: its close button concerns the route, not the window.
    if (dialogMode_) {
        closeAction = [this] { closeEnclosingDialog(); };
    } else if (!state.isClosing) {
        closeAction = run(&WindowStateNotifier::requestClose);
    }
    close_ = makeWindowButton(QStringLiteral("close"), closeAction, this);
    close_->setObjectName(QStringLiteral("window-close-button"));

    row_->addWidget(minimize_);
    row_->addWidget(maximize_);
    row_->addWidget(close_);
}

// Outside a route only the signal goes out, and a listener has to do the closing.
void WindowControlButtons::closeEnclosingDialog() {
    emit dialogCloseRequested();
    // Closes the dialog's route without a result, also while the dialog would refuse Escape.
    if (auto* route = NavigatorRoute::of(this)) route->navigator()->pop(route);
}

}  // namespace zv
