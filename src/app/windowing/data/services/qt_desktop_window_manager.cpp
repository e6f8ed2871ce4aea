/*
 * Carries out window operations on the process's AppMainWindow and turns that window's signals
 * into calls on the registered listeners. The operations reach the window through window(), which
 * throws when there is none. The coroutines here contain no co_await, so their work is finished
 * when the call returns, but an exception stays in the task until the caller awaits it.
 */
#include "app/windowing/data/services/qt_desktop_window_manager.h"

#include <cmath>

#include <QWindow>

#include "core/errors/app_errors.h"

namespace zv {

// A null window is accepted: nothing is connected, and the failure shows up later, when an
// operation calls window(). With this as the context, the connections end when either object is
// destroyed.
QtDesktopWindowManager::QtDesktopWindowManager(AppMainWindow* window) : window_(window) {
    if (!window_) return;
    connect(window_, &AppMainWindow::moved, this, [this] { notify([](auto* l) { l->onWindowMove(); }); });
    connect(window_, &AppMainWindow::resized, this, [this] { notify([](auto* l) { l->onWindowResize(); }); });
    // One signal carries both directions: true calls onWindowMinimize, false calls
    // onWindowRestore. Leaving the maximized state has a callback of its own, onWindowUnmaximize.
    connect(window_, &AppMainWindow::minimizedChanged, this, [this](bool minimized) {
        notify([minimized](auto* l) { minimized ? l->onWindowMinimize() : l->onWindowRestore(); });
    });
    connect(window_, &AppMainWindow::maximizedChanged, this, [this](bool maximized) {
        notify([maximized](auto* l) { maximized ? l->onWindowMaximize() : l->onWindowUnmaximize(); });
    });
    connect(window_, &AppMainWindow::focusChanged, this, [this](bool focused) {
        notify([focused](auto* l) { focused ? l->onWindowFocus() : l->onWindowBlur(); });
    });
    connect(window_, &AppMainWindow::closeRequested, this,
            [this] { notify([](auto* l) { l->onWindowClose(); }); });
}

// Covers two cases with one check: a window that was null from the start and one deleted since,
// because the QPointer clears itself.
AppMainWindow& QtDesktopWindowManager::window() {
    if (!window_) throw StateError(QStringLiteral("The application window does not exist."));
    return *window_;
}

QCoro::Task<> QtDesktopWindowManager::ensureInitialized() {
    window();
    co_return;
}

// A listener added twice is kept once, so it hears each event once. The list does not own its
// listeners; each must be removed before it is destroyed.
void QtDesktopWindowManager::addListener(DesktopWindowListener* listener) {
    if (!listeners_.contains(listener)) listeners_.append(listener);
}

void QtDesktopWindowManager::removeListener(DesktopWindowListener* listener) {
    listeners_.removeAll(listener);
}

QCoro::Task<> QtDesktopWindowManager::waitUntilReadyToShow(const DesktopWindowOptions& options,
                                                           std::function<void()> onReady) {
    auto& w = window();
    if (options.hiddenTitleBarKeepButtons) {
        // X11 offers no title bar without its buttons; the application draws both itself.
        w.setWindowFlag(Qt::FramelessWindowHint, true);
    }
    // Clears just these three bits and keeps the others, so the size below applies to a normal
    // window: maximized plus active becomes active.
    Qt::WindowStates states = w.windowState();
    states &= ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized);
    w.setWindowState(states);
    w.resize(qRound(options.size.width()), qRound(options.size.height()));
    // Qt enlarges a window that is smaller than its new minimum, so the final size can exceed
    // options.size.
    w.setMinimumSize(qRound(options.minimumSize.width()), qRound(options.minimumSize.height()));
    // Only a fully transparent colour counts; an alpha of 1 already leaves the attribute alone.
    if (options.backgroundColor.alpha() == 0) w.setAttribute(Qt::WA_TranslucentBackground, true);
    w.setWindowTitle(options.title);
    // Runs last, once flags, size and title are set. Changing a window flag hides a visible
    // window, so showing it belongs after that step.
    if (onReady) onReady();
    co_return;
}

QCoro::Task<> QtDesktopWindowManager::setMinimumSize(QSizeF size) {
    window().setMinimumSize(qRound(size.width()), qRound(size.height()));
    co_return;
}

QCoro::Task<> QtDesktopWindowManager::setPreventClose(bool prevent) {
    window().setPreventClose(prevent);
    co_return;
}

QCoro::Task<> QtDesktopWindowManager::show() {
    window().show();
    co_return;
}

QCoro::Task<> QtDesktopWindowManager::close() {
    window().close();
    co_return;
}

QCoro::Task<QSizeF> QtDesktopWindowManager::getSize() { co_return QSizeF(window().size()); }

QCoro::Task<QPointF> QtDesktopWindowManager::getPosition() { co_return QPointF(window().pos()); }

QCoro::Task<bool> QtDesktopWindowManager::isMaximized() { co_return window().isMaximized(); }

QCoro::Task<bool> QtDesktopWindowManager::isMinimized() { co_return window().isMinimized(); }

QCoro::Task<> QtDesktopWindowManager::maximize() {
    window().showMaximized();
    co_return;
}

QCoro::Task<> QtDesktopWindowManager::unmaximize() {
    window().showNormal();
    co_return;
}

QCoro::Task<> QtDesktopWindowManager::restore() {
    window().showNormal();
    co_return;
}

QCoro::Task<> QtDesktopWindowManager::minimize() {
    window().showMinimized();
    co_return;
}

QCoro::Task<> QtDesktopWindowManager::startDragging() {
    // The handle is null until the native window exists; a drag asked for earlier ends without
    // effect. The task does not wait for the move to end.
    if (auto* handle = window().windowHandle()) handle->startSystemMove();
    co_return;
}

// Translates the direction into Qt edges, a corner being the union of two: topLeft becomes TopEdge
// | LeftEdge. As with dragging, nothing happens without a native window.
QCoro::Task<> QtDesktopWindowManager::startResizing(WindowResizeDirection edge) {
    Qt::Edges edges;
    switch (edge) {
        case WindowResizeDirection::top:
            edges = Qt::TopEdge;
            break;
        case WindowResizeDirection::bottom:
            edges = Qt::BottomEdge;
            break;
        case WindowResizeDirection::left:
            edges = Qt::LeftEdge;
            break;
        case WindowResizeDirection::right:
            edges = Qt::RightEdge;
            break;
        case WindowResizeDirection::topLeft:
            edges = Qt::TopEdge | Qt::LeftEdge;
            break;
        case WindowResizeDirection::topRight:
            edges = Qt::TopEdge | Qt::RightEdge;
            break;
        case WindowResizeDirection::bottomLeft:
            edges = Qt::BottomEdge | Qt::LeftEdge;
            break;
        case WindowResizeDirection::bottomRight:
            edges = Qt::BottomEdge | Qt::RightEdge;
            break;
    }
    if (auto* handle = window().windowHandle()) handle->startSystemResize(edges);
    co_return;
}

// For a width of 1300, WindowSizePolicy asks for a height of 787.88: 788 gives a ratio of 1.6497,
// while 787 would give 1.6518, above the limit of 1.65.
QCoro::Task<> QtDesktopWindowManager::setSize(QSizeF size) {
    // Qt sizes are whole pixels; round up so the aspect limit still holds.
    window().resize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
    co_return;
}

}  // namespace zv
