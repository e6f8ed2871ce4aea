/*
 * Keeps the one window state current from two sides: the controller's events and the results of
 * commands such as minimizing or toggling. A user's close passes through requestClose(), which may
 * ask first, and then close(), which cleans up before the controller closes the window. Two flags
 * keep these steps from overlapping: askingToClose_ while the question is open, and isClosing from
 * the start of the clean-up. Since the notifier can be deleted during a wait, code that touches it
 * afterwards checks a QPointer first.
 */
#include "app/windowing/presentation/providers/window_state_notifier.h"

#include <qcoro/qcorosignal.h>

#include "app/services/unhandled_failure_reporter.h"
#include "app/windowing/domain/services/window_close_confirmation.h"
#include "app/windowing/domain/services/window_size_policy.h"
#include "core/errors/app_errors.h"
#include "core/lifecycle/app_cleanup_registry.h"

namespace zv {

// Passes a null confirmation, which sends requestClose() straight to close().
WindowStateNotifier::WindowStateNotifier(WindowController& controller, AppCleanupRegistry& cleanup,
                                         AppWindowState initial, QObject* parent)
    : WindowStateNotifier(controller, cleanup, nullptr, initial, parent) {}

WindowStateNotifier::WindowStateNotifier(WindowController& controller, AppCleanupRegistry& cleanup,
                                         WindowCloseConfirmation* confirmation, AppWindowState initial,
                                         QObject* parent)
    : StateNotifier<AppWindowState>(initial, parent),
      controller_(controller),
      cleanup_(cleanup),
      confirmation_(confirmation) {}

WindowStateNotifier::~WindowStateNotifier() { QObject::disconnect(subscription_); }

// The started flag is set before the first wait, so a call that arrives meanwhile cannot begin a
// second run. Once the run is done, further calls return at once.
QCoro::Task<> WindowStateNotifier::initialize() {
    if (!initializationStarted_) {
        initializationStarted_ = true;
        co_await runInitialization();
        co_return;
    }
    if (!initializationDone_) {
        QPointer<WindowStateNotifier> self(this);
        co_await qCoro(this, &WindowStateNotifier::initializationFinished);
    }
}

QCoro::Task<> WindowStateNotifier::runInitialization() {
    QPointer<WindowStateNotifier> self(this);
    // Connected before the controller is asked, because a signal reaches only those already
    // connected; events emitted during its initialization would otherwise be lost.
    if (!subscription_) {
        subscription_ = connect(&controller_, &WindowController::events, this,
                                [this](const AppWindowEvent& e) { handleEvent(e); });
    }
    std::optional<AppWindowState> answer;
    try {
        answer = co_await controller_.initialize();
    } catch (...) {
        answer.reset();
    }
    if (!self) co_return;
    // An answer replaces the whole state. After a failure only isInitialized is set and the other
    // fields stay, so waiting callers are released either way.
    setState(answer ? *answer : state().copyWith(true));
    // Set before the signal, so a slot that calls initialize() again finds the run done and does
    // not wait for a signal that has already been sent.
    initializationDone_ = true;
    emit initializationFinished();
}

// Applies one event to the state. The arguments of copyWith go by position, and {} is an empty
// optional that keeps the field: the fourth is the focus, the seventh the size, the eighth the
// position.
void WindowStateNotifier::handleEvent(const AppWindowEvent& e) {
    switch (e.type) {
        case AppWindowEventType::resized:
            if (e.size) setState(state().copyWith({}, {}, {}, {}, {}, {}, e.size));
            break;
        case AppWindowEventType::moved:
            if (e.position) setState(state().copyWith({}, {}, {}, {}, {}, {}, {}, e.position));
            break;
        case AppWindowEventType::maximized:
            // Maximized excludes minimized, so both flags change in one step. An event without a
            // size keeps the current one.
            setState(state().copyWith({}, true, false, {}, {}, {}, e.size));
            break;
        case AppWindowEventType::minimized:
            // Leaves isMaximized alone, so a window minimized from the maximized state still
            // counts as maximized here.
            setState(state().copyWith({}, {}, true));
            break;
        case AppWindowEventType::restored:
            setState(state().copyWith({}, false, false, {}, {}, {}, e.size));
            break;
        case AppWindowEventType::focusChanged:
            if (e.isFocused) setState(state().copyWith({}, {}, {}, e.isFocused));
            break;
        case AppWindowEventType::closeRequested:
            // This function is no coroutine and cannot wait for the user's answer, so it hands the
            // task on.
            runReportingFailures(requestClose(), QStringLiteral("WindowStateNotifier"));
            break;
    }
}

// Decides from the stored state without asking the controller, so a refused gesture never reaches
// the window system.
bool WindowStateNotifier::refusesWindowGestures() const {
    return state().isMaximized || state().isMinimized || state().isClosing;
}

QCoro::Task<bool> WindowStateNotifier::startDragging() {
    if (refusesWindowGestures()) co_return false;
    const auto answer = co_await controller_.startDragging();
    co_return answer;
}

QCoro::Task<bool> WindowStateNotifier::startResize(WindowResizeDirection direction) {
    if (refusesWindowGestures()) co_return false;
    const auto answer =
        co_await controller_.startResize(direction, WindowSizePolicy::minWidth, WindowSizePolicy::minHeight);
    co_return answer;
}

QCoro::Task<> WindowStateNotifier::minimize() {
    if (state().isClosing) co_return;
    QPointer<WindowStateNotifier> self(this);
    WindowController& controller = controller_;
    co_await controller.minimize();
    if (self) setState(state().copyWith({}, {}, true));
}

QCoro::Task<> WindowStateNotifier::toggleMaximize() {
    if (state().isToggling || state().isClosing) co_return;
    QPointer<WindowStateNotifier> self(this);
    // Taken before the first wait: the steps below may run after the notifier is gone, and reading
    // controller_ then would go through a deleted object.
    WindowController& controller = controller_;
    setState(state().copyWith({}, {}, {}, {}, true));
    try {
        // Decides by the controller's answer instead of state(), which changes only when an event
        // or a command updates it.
        const bool wasMaximized = co_await controller.isMaximized();
        if (wasMaximized) {
            co_await controller.restore();
        } else {
            co_await controller.maximize();
        }
        // Reads the outcome back instead of assuming success: if the window system ignored
        // maximize(), the state stays at not maximized.
        const bool maximized = co_await controller.isMaximized();
        const bool minimized = co_await controller.isMinimized();
        if (self) setState(state().copyWith({}, maximized, minimized, {}, false));
    } catch (...) {
        // The flag must fall after a failure too, or every later toggle would stop at the first
        // check. The failure itself is not passed on.
        if (self) setState(state().copyWith({}, {}, {}, {}, false));
    }
}

QCoro::Task<> WindowStateNotifier::requestClose() {
    if (state().isClosing || askingToClose_) co_return;
    if (!confirmation_) {
        co_await close();
        co_return;
    }
    askingToClose_ = true;
    QPointer<WindowStateNotifier> self(this);
    bool goOn = true;
    try {
        auto asking = confirmation_->mayClose();
        goOn = co_await std::move(asking);
    } catch (...) {
        // A question that cannot be asked is no reason to keep the window open for ever.
        reportUnhandledFailure(errorText(std::current_exception()), QStringLiteral("WindowStateNotifier"));
    }
    if (!self) co_return;
    // Cleared on both answers, so a refused close can be asked about again. When the close goes
    // on, close() sets isClosing before its first wait, which leaves no gap between the two
    // guards.
    askingToClose_ = false;
    if (goOn) co_await close();
}

QCoro::Task<> WindowStateNotifier::close() {
    if (state().isClosing) co_return;
    // Set before the clean-up starts, so gestures, minimizing, toggling and further closes are
    // refused while it runs.
    setState(state().copyWith({}, {}, {}, {}, {}, true));
    QPointer<WindowStateNotifier> self(this);
    WindowController& controller = controller_;
    try {
        auto cleaning = cleanup_.cleanup();
        co_await std::move(cleaning);
    } catch (...) {
        // The window must still close: a failed clean-up is reported, not a reason to stay open.
        reportUnhandledFailure(errorText(std::current_exception()), QStringLiteral("WindowStateNotifier"));
    }
    // Gone with its container, and so is the controller.
    if (!self) co_return;
    // Comes after the clean-up because this call ends the process, and nothing could be cleaned up
    // later.
    co_await controller.close();
}

}  // namespace zv
