/*
 * Drives the window through paneward_ and reports its changes as events. Sizes arrive by two
 * routes, events pushed by the plugin's stream and a periodic query, and both pass through
 * recordSize, which drops a size already known so that one change is not reported twice. Size
 * changes also start a delayed check against the size policy. The last known size and position
 * stand in when a query fails. Polling starts at the end of set-up in initialize; dispose stops
 * timers, subscriptions and events.
 */
#include "app/windowing/data/services/elinux_window_controller.h"

#include <QPointer>

#include "app/services/unhandled_failure_reporter.h"
#include "app/windowing/domain/services/window_size_policy.h"

namespace zv {

namespace {
// Start-up size, and the answer when neither a query nor an earlier size is available.
const QSizeF kEmbeddedDefaultSize{WindowSizePolicy::minWidth, WindowSizePolicy::minHeight};
const QString kElinuxWindowTag = QStringLiteral("ElinuxWindowController");
}  // namespace

ElinuxWindowController::ElinuxWindowController(ProcessExit exitProcess, Timing timing, QObject* parent)
    : WindowController(parent), exitProcess_(std::move(exitProcess)), timing_(timing) {
    constraintTimer_.setSingleShot(true);
    connect(&constraintTimer_, &QTimer::timeout, this,
            [this] { runReportingFailures(applySizeConstraint(), kElinuxWindowTag); });
    // Not single shot: it repeats until dispose stops it, and pollTick skips a beat while an
    // earlier one waits.
    connect(&pollTimer_, &QTimer::timeout, this,
            [this] { runReportingFailures(pollTick(), kElinuxWindowTag); });
}

ElinuxWindowController::ElinuxWindowController(QObject* parent)
    : ElinuxWindowController(defaultProcessExit(), Timing{}, parent) {}

ElinuxWindowController::~ElinuxWindowController() {
    // Members are destroyed before the QObject base drops its connections, so these are cut while
    // the members used by the handler still exist.
    QObject::disconnect(eventSubscription_);
    QObject::disconnect(errorSubscription_);
}

void ElinuxWindowController::emitEvent(const AppWindowEvent& event) {
    if (!disposed_) emit events(event);
}

// Every coroutine below holds a QPointer to the controller and returns as soon as it finds the
// controller deleted after a co_await, before touching a member.

QCoro::Task<AppWindowState> ElinuxWindowController::initialize() {
    QPointer<ElinuxWindowController> self(this);
    AppWindowState state;
    state.isInitialized = true;
    state.isFocused = true;
    if (!initialized_) {
        auto& stream = paneward_.windowEvents();
        // Subscribed before the first wait, so that events sent during set-up are not missed.
        eventSubscription_ = connect(&stream, &WindowEventStream::event, this,
                                     [this](const WindowEvent& e) { handlePluginEvent(e); });
        // No error handler of our own: unreadable events go to the unhandled-failure report.
        errorSubscription_ = connect(&stream, &WindowEventStream::error, this, [](const QString& text) {
            reportUnhandledFailure(text, kElinuxWindowTag);
        });
        // Calls with temporary arguments are built before they are awaited (GCC 12 may destroy
        // temporaries of a co_await expression twice).
        const QString title = QStringLiteral("ZantriViewer");
        auto titled = paneward_.setWindowTitle(title);
        co_await std::move(titled);
        if (!self) co_return state;
        auto sized = paneward_.setWindowSize(static_cast<int>(kEmbeddedDefaultSize.width()),
                                             static_cast<int>(kEmbeddedDefaultSize.height()));
        co_await std::move(sized);
        if (!self) co_return state;
        const QSizeF size = co_await getCurrentSize();
        if (!self) co_return state;
        // Gives the first poll something to compare with; otherwise the start-up size would be
        // reported as a resize.
        lastKnownSize_ = size;
        const QPointF position = co_await getCurrentPosition();
        if (!self) co_return state;
        lastKnownPosition_ = position;
        initialized_ = true;
        pollTimer_.stop();
        pollTimer_.start(timing_.pollIntervalMs);
    }
    state.isMaximized = co_await isMaximized();
    if (!self) co_return state;
    state.isMinimized = co_await isMinimized();
    if (!self) co_return state;
    state.size = co_await getCurrentSize();
    if (!self) co_return state;
    state.position = co_await getCurrentPosition();
    co_return state;
}

QCoro::Task<> ElinuxWindowController::pollTick() {
    // A tick that is still waiting for its answer is not overtaken by the next one.
    if (polling_ || disposed_) co_return;
    QPointer<ElinuxWindowController> self(this);
    polling_ = true;
    try {
        // A failed query returns the last known size, so it looks like no change and triggers
        // nothing.
        const QSizeF size = co_await getCurrentSize();
        if (!self) co_return;
        if (!lastKnownSize_ || sizesDiffer(size, *lastKnownSize_)) {
            recordSize(size);
            scheduleSizeConstraint();
        }
    } catch (...) {
        // A failing tick is ignored; the next one runs as usual.
    }
    // Cleared after success and failure alike, or polling would stay blocked; the early return
    // needs no reset because the controller is gone.
    if (self) polling_ = false;
}

void ElinuxWindowController::recordSize(const QSizeF& size) {
    // The old value is kept for comparison before it is replaced. Having no earlier size counts as
    // a change; with 1000 by 700 known, a poll or event that brings 1000 by 700 again emits
    // nothing.
    const auto old = lastKnownSize_;
    lastKnownSize_ = size;
    if (old && !sizesDiffer(*old, size)) return;
    emitEvent(AppWindowEvent{AppWindowEventType::resized, size, std::nullopt, std::nullopt});
}

void ElinuxWindowController::scheduleSizeConstraint() {
    constraintTimer_.stop();
    constraintTimer_.start(timing_.constraintDelayMs);
}

QCoro::Task<> ElinuxWindowController::applySizeConstraint() {
    if (applyingConstraint_) co_return;
    QPointer<ElinuxWindowController> self(this);
    const bool maximized = co_await isMaximized();
    if (!self || maximized) co_return;
    const bool minimized = co_await isMinimized();
    if (!self || minimized) co_return;
    applyingConstraint_ = true;
    try {
        const QSizeF current = co_await getCurrentSize();
        if (!self) co_return;
        const QSizeF constrained = WindowSizePolicy::constrain(current);
        if (sizesDiffer(current, constrained)) {
            // The call takes whole numbers, so the casts cut fractions: 800.9 becomes 800.
            auto resized = paneward_.setWindowSize(static_cast<int>(constrained.width()),
                                                   static_cast<int>(constrained.height()));
            co_await std::move(resized);
            if (!self) co_return;
            // Recorded at once, so that a matching size from the next poll or event is not
            // reported again.
            recordSize(constrained);
        }
    } catch (...) {
        // The flag is released before the failure goes on to the timer's report; otherwise later
        // checks would return at once.
        if (self) applyingConstraint_ = false;
        throw;
    }
    applyingConstraint_ = false;
}

void ElinuxWindowController::handlePluginEvent(const WindowEvent& e) {
    switch (e.type) {
        case WindowEventType::resized:
            if (!e.size) return;
            recordSize(*e.size);
            // Scheduled even if recordSize found the size known, as a known size may still break
            // the policy.
            scheduleSizeConstraint();
            break;
        case WindowEventType::moved:
            if (!e.position) return;
            // Kept as the fallback of getCurrentPosition; the poll reads the size and not the
            // position.
            lastKnownPosition_ = *e.position;
            emitEvent(AppWindowEvent{AppWindowEventType::moved, std::nullopt, e.position, std::nullopt});
            break;
        case WindowEventType::maximized:
            constraintTimer_.stop();
            // Stored directly, not through recordSize, so the maximised event is the sole report:
            // after 1920 by 1080 arrives here, a poll reading the same size neither emits nor
            // schedules a check.
            if (e.size) lastKnownSize_ = e.size;
            emitEvent(AppWindowEvent{AppWindowEventType::maximized, e.size, std::nullopt, std::nullopt});
            break;
        case WindowEventType::minimized:
            emitEvent(
                AppWindowEvent{AppWindowEventType::minimized, std::nullopt, std::nullopt, std::nullopt});
            break;
        case WindowEventType::restored:
            if (e.size) lastKnownSize_ = e.size;
            emitEvent(AppWindowEvent{AppWindowEventType::restored, e.size, std::nullopt, std::nullopt});
            break;
        case WindowEventType::focusChanged:
            emitEvent(
                AppWindowEvent{AppWindowEventType::focusChanged, std::nullopt, std::nullopt, e.isFocused});
            break;
    }
}

QCoro::Task<QSizeF> ElinuxWindowController::getCurrentSize() {
    QPointer<ElinuxWindowController> self(this);
    try {
        // Answers in order of preference: the plugin's size, the last known one, the default. An
        // empty answer and an exception are treated alike.
        const std::optional<QSizeF> size = co_await paneward_.getWindowSize();
        if (size) co_return *size;
    } catch (...) {
    }
    if (!self) co_return kEmbeddedDefaultSize;
    co_return lastKnownSize_.value_or(kEmbeddedDefaultSize);
}

QCoro::Task<QPointF> ElinuxWindowController::getCurrentPosition() {
    QPointer<ElinuxWindowController> self(this);
    try {
        const std::optional<QPointF> position = co_await paneward_.getWindowPosition();
        if (position) co_return *position;
    } catch (...) {
    }
    if (!self) co_return QPointF();
    const QPointF known = lastKnownPosition_;
    co_return known;
}

QCoro::Task<bool> ElinuxWindowController::isMaximized() {
    try {
        const auto answer = co_await paneward_.isWindowMaximized();
        co_return answer;
    } catch (...) {
        // Failure reads as a window that is not maximised, so gestures and size checks can go
        // ahead.
        co_return false;
    }
}

QCoro::Task<bool> ElinuxWindowController::isMinimized() {
    try {
        const auto answer = co_await paneward_.isWindowMinimized();
        co_return answer;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<> ElinuxWindowController::minimize() { co_await paneward_.minimizeWindow(); }

QCoro::Task<> ElinuxWindowController::maximize() {
    // Otherwise a waiting check could resize the window while it is being maximised.
    constraintTimer_.stop();
    co_await paneward_.maximizeWindow();
}

QCoro::Task<> ElinuxWindowController::restore() { co_await paneward_.restoreWindow(); }

QCoro::Task<> ElinuxWindowController::close() {
    // dispose() does not suspend; the exit callback is copied so that it outlives the controller.
    const ProcessExit exitProcess = exitProcess_;
    // Timers and subscriptions stop before the exit callback runs, so no new poll or event is
    // handled while the event loop winds down.
    co_await dispose();
    exitProcess(0);
}

QCoro::Task<bool> ElinuxWindowController::startDragging() {
    QPointer<ElinuxWindowController> self(this);
    const bool refused = co_await refusesWindowGestures();
    if (!self || refused) co_return false;
    // The plugin's own answer is passed on, so false can mean a refusal here or there.
    const auto answer = co_await paneward_.startWindowDrag();
    co_return answer;
}

QCoro::Task<bool> ElinuxWindowController::startResize(WindowResizeDirection direction, double minWidth,
                                                      double minHeight) {
    QPointer<ElinuxWindowController> self(this);
    const bool refused = co_await refusesWindowGestures();
    if (!self || refused) co_return false;
    const int edge = code(direction);
    // Unlike the desktop controller, this one hands the minimum sizes over with the gesture.
    auto resize = paneward_.startWindowResize(edge, static_cast<int>(minWidth), static_cast<int>(minHeight));
    const auto answer = co_await std::move(resize);
    co_return answer;
}

QCoro::Task<> ElinuxWindowController::dispose() {
    if (disposed_) co_return;
    // Set first: it blocks emitEvent and new polls, even for coroutines that are still waiting.
    disposed_ = true;
    pollTimer_.stop();
    constraintTimer_.stop();
    QObject::disconnect(eventSubscription_);
    QObject::disconnect(errorSubscription_);
}

QCoro::Task<bool> ElinuxWindowController::refusesWindowGestures() {
    // Asked in this order; a minimised query is only made for a window that is not maximised.
    QPointer<ElinuxWindowController> self(this);
    const bool maximized = co_await isMaximized();
    // If the controller was deleted during the wait, true makes the caller stop before touching
    // paneward_.
    if (!self || maximized) co_return true;
    const bool minimized = co_await isMinimized();
    co_return minimized;
}

}  // namespace zv
