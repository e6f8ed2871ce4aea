/*
 * Translates window commands into calls on the window manager and the manager's callbacks into
 * events, adding a size rule of its own. A resize callback reports the current size and restarts a
 * timer; when the timer runs out, a window that is neither maximised nor minimised is brought
 * within the size policy. Set-up in initialize registers the controller as listener, and close and
 * dispose remove it. State queries replace a failure by a default, while commands let it reach the
 * caller.
 */
#include "app/windowing/data/services/desktop_window_controller.h"

#include <QCoreApplication>
#include <QPointer>

#include "app/services/unhandled_failure_reporter.h"
#include "app/windowing/domain/services/window_size_policy.h"
#include "core/async/async.h"

namespace zv {

namespace {
const QSizeF kDefaultSize{WindowSizePolicy::minWidth, WindowSizePolicy::minHeight};

using Guard = QPointer<DesktopWindowController>;

// Shows the prepared window; the controller (and the manager it owns) may go while it waits.
QCoro::Task<> showWhenReady(Guard self) {
    // Minimum size and close prevention are set before show, so that the window does not appear
    // without them.
    auto minimum = self->manager().setMinimumSize(kDefaultSize);
    co_await std::move(minimum);
    if (!self) co_return;
    auto preventClose = self->manager().setPreventClose(true);
    co_await std::move(preventClose);
    if (!self) co_return;
    auto shown = self->manager().show();
    co_await std::move(shown);
}
}  // namespace

// Every coroutine below holds a QPointer to the controller and returns as soon as it finds the
// controller deleted after a co_await, before touching a member (the window manager included).

ProcessExit defaultProcessExit() {
    // Leaving the event loop lets main flush the logger before the process ends.
    return [](int status) { QCoreApplication::exit(status); };
}

DesktopWindowController::DesktopWindowController(std::unique_ptr<DesktopWindowManager> manager,
                                                 ProcessExit exitProcess, Timing timing, QObject* parent)
    : WindowController(parent),
      manager_(std::move(manager)),
      exitProcess_(std::move(exitProcess)),
      timing_(timing) {
    // One timeout per start: a new resize restarts the wait instead of adding a second check.
    constraintTimer_.setSingleShot(true);
    connect(&constraintTimer_, &QTimer::timeout, this, [this] {
        runReportingFailures(applySizeConstraint(), QStringLiteral("DesktopWindowController"));
    });
}

DesktopWindowController::DesktopWindowController(std::unique_ptr<DesktopWindowManager> manager,
                                                 QObject* parent)
    : DesktopWindowController(std::move(manager), defaultProcessExit(), Timing{}, parent) {}

DesktopWindowController::~DesktopWindowController() {
    if (initialized_ && !disposed_) manager_->removeListener(this);
}

void DesktopWindowController::emitEvent(const AppWindowEvent& event) {
    // Coroutines that were suspended when dispose ran can still arrive here; their events are
    // dropped.
    if (!disposed_) emit events(event);
}

QCoro::Task<AppWindowState> DesktopWindowController::initialize() {
    Guard self(this);
    AppWindowState state;
    state.isInitialized = true;
    state.isFocused = true;
    // A repeated call skips the set-up and just reads the state again.
    if (!initialized_) {
        auto ensured = manager_->ensureInitialized();
        co_await std::move(ensured);
        if (!self) co_return state;
        // Registered before the window is prepared, so that callbacks during the preparation are
        // received.
        manager_->addListener(this);
        DesktopWindowOptions options;
        options.hiddenTitleBarKeepButtons = true;
        options.size = kDefaultSize;
        options.minimumSize = kDefaultSize;
        options.backgroundColor = QColor(0, 0, 0, 0);
        options.title = QStringLiteral("ZantriViewer");
        // The manager runs this without waiting for it, possibly after the controller is gone,
        // hence the guard in place of a plain this.
        std::function<void()> onReady = [self] {
            if (self) runReportingFailures(showWhenReady(self), QStringLiteral("DesktopWindowController"));
        };
        auto prepared = manager_->waitUntilReadyToShow(options, std::move(onReady));
        co_await std::move(prepared);
        if (!self) co_return state;
        initialized_ = true;
    }
    // These four queries handle their own failures, so a manager that cannot answer still yields a
    // complete state.
    state.isMaximized = co_await isMaximized();
    if (!self) co_return state;
    state.isMinimized = co_await isMinimized();
    if (!self) co_return state;
    state.size = co_await getCurrentSize();
    if (!self) co_return state;
    state.position = co_await getCurrentPosition();
    co_return state;
}

// Failure counts as not maximised, so size checks and gestures then go ahead. No guard is needed
// because no member is touched after the wait.
QCoro::Task<bool> DesktopWindowController::isMaximized() {
    try {
        const auto answer = co_await manager_->isMaximized();
        co_return answer;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> DesktopWindowController::isMinimized() {
    try {
        const auto answer = co_await manager_->isMinimized();
        co_return answer;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<> DesktopWindowController::minimize() { co_await manager_->minimize(); }

QCoro::Task<> DesktopWindowController::maximize() {
    // A pending size check must not resize a window that is about to be maximised.
    constraintTimer_.stop();
    co_await manager_->maximize();
}

QCoro::Task<> DesktopWindowController::restore() {
    Guard self(this);
    // Asked of the manager directly: a failure here reaches the caller instead of passing for not
    // maximised and choosing the wrong call.
    const bool maximized = co_await manager_->isMaximized();
    if (!self) co_return;
    if (maximized) {
        co_await manager_->unmaximize();
    } else {
        co_await manager_->restore();
    }
}

QCoro::Task<> DesktopWindowController::close() {
    // Copied: the process still ends when the controller goes during the pause.
    const ProcessExit exitProcess = exitProcess_;
    if (initialized_) {
        Guard self(this);
        const int pauseMs = timing_.closePauseMs;
        // The listener goes first so that closing sends no further callbacks here; prevention is
        // lifted next because showWhenReady had turned it on.
        manager_->removeListener(this);
        co_await manager_->setPreventClose(false);
        if (self) co_await manager_->close();
        co_await delay(pauseMs);
    }
    exitProcess(0);
}

QCoro::Task<bool> DesktopWindowController::startDragging() {
    Guard self(this);
    const bool refused = co_await refusesWindowGestures();
    if (!self || refused) co_return false;
    co_await manager_->startDragging();
    co_return true;
}

// The two minimum sizes are ignored: the manager already received its minimum during set-up.
QCoro::Task<bool> DesktopWindowController::startResize(WindowResizeDirection direction, double, double) {
    Guard self(this);
    const bool refused = co_await refusesWindowGestures();
    if (!self || refused) co_return false;
    co_await manager_->startResizing(direction);
    co_return true;
}

QCoro::Task<QSizeF> DesktopWindowController::getCurrentSize() {
    try {
        const auto answer = co_await manager_->getSize();
        co_return answer;
    } catch (...) {
        co_return kDefaultSize;
    }
}

QCoro::Task<QPointF> DesktopWindowController::getCurrentPosition() {
    try {
        const auto answer = co_await manager_->getPosition();
        co_return answer;
    } catch (...) {
        co_return QPointF(0, 0);
    }
}

QCoro::Task<> DesktopWindowController::dispose() {
    if (disposed_) co_return;
    disposed_ = true;
    constraintTimer_.stop();
    if (initialized_) manager_->removeListener(this);
}

// Restarting joins a burst of resizes into one check: with the default 150 ms, callbacks at 0, 100
// and 200 ms lead to a single check at 350 ms.
void DesktopWindowController::scheduleSizeConstraint() {
    constraintTimer_.stop();
    constraintTimer_.start(timing_.constraintDelayMs);
}

QCoro::Task<> DesktopWindowController::applySizeConstraint() {
    if (applyingConstraint_) co_return;
    Guard self(this);
    const bool maximized = co_await isMaximized();
    if (!self || maximized) co_return;
    const bool minimized = co_await isMinimized();
    if (!self || minimized) co_return;
    // Held while the size is read and set, so a timeout that arrives meanwhile returns at the top.
    applyingConstraint_ = true;
    try {
        const QSizeF current = co_await getCurrentSize();
        if (!self) co_return;
        const QSizeF constrained = WindowSizePolicy::constrain(current);
        // A size already within the policy is left alone, which ends the cycle when setSize itself
        // causes another resize callback and check.
        if (sizesDiffer(current, constrained)) {
            co_await manager_->setSize(constrained);
            if (!self) co_return;
            emitEvent(AppWindowEvent{AppWindowEventType::resized, constrained, std::nullopt, std::nullopt});
        }
    } catch (...) {
        // Left set, the flag would stop later size checks. The rethrown failure is logged by the
        // timer's runReportingFailures.
        if (self) applyingConstraint_ = false;
        throw;
    }
    applyingConstraint_ = false;
}

QCoro::Task<> DesktopWindowController::emitCurrentPosition() {
    Guard self(this);
    // The callback carries no coordinates, so the position is queried; a failed query reports (0,
    // 0).
    const QPointF position = co_await getCurrentPosition();
    if (self) emitEvent(AppWindowEvent{AppWindowEventType::moved, std::nullopt, position, std::nullopt});
}

QCoro::Task<> DesktopWindowController::emitCurrentSize() {
    Guard self(this);
    const QSizeF size = co_await getCurrentSize();
    if (self) emitEvent(AppWindowEvent{AppWindowEventType::resized, size, std::nullopt, std::nullopt});
}

void DesktopWindowController::onWindowMove() { runReportingFailures(emitCurrentPosition()); }

void DesktopWindowController::onWindowResize() {
    // The size goes out uncorrected first; if the later check changes it, a second resized event
    // follows.
    scheduleSizeConstraint();
    runReportingFailures(emitCurrentSize());
}

void DesktopWindowController::onWindowRestore() {
    emitEvent(AppWindowEvent{AppWindowEventType::restored, std::nullopt, std::nullopt, std::nullopt});
}

void DesktopWindowController::onWindowUnmaximize() {
    emitEvent(AppWindowEvent{AppWindowEventType::restored, std::nullopt, std::nullopt, std::nullopt});
}

void DesktopWindowController::onWindowMinimize() {
    emitEvent(AppWindowEvent{AppWindowEventType::minimized, std::nullopt, std::nullopt, std::nullopt});
}

void DesktopWindowController::onWindowMaximize() {
    constraintTimer_.stop();
    emitEvent(AppWindowEvent{AppWindowEventType::maximized, std::nullopt, std::nullopt, std::nullopt});
}

void DesktopWindowController::onWindowBlur() {
    emitEvent(AppWindowEvent{AppWindowEventType::focusChanged, std::nullopt, std::nullopt, false});
}

void DesktopWindowController::onWindowFocus() {
    emitEvent(AppWindowEvent{AppWindowEventType::focusChanged, std::nullopt, std::nullopt, true});
}

// Reports the request without closing; ending the program takes a call to close.
void DesktopWindowController::onWindowClose() {
    emitEvent(AppWindowEvent{AppWindowEventType::closeRequested, std::nullopt, std::nullopt, std::nullopt});
}

QCoro::Task<bool> DesktopWindowController::refusesWindowGestures() {
    // Asked in this order; a minimised query is only made for a window that is not maximised.
    Guard self(this);
    const bool maximized = co_await isMaximized();
    // A deleted controller counts as refusing, so callers stop before they use the manager.
    if (!self || maximized) co_return true;
    const bool minimized = co_await isMinimized();
    co_return minimized;
}

}  // namespace zv
