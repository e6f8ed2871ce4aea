/*
 * Declares the link between the abstract window controller interface and a window manager that the
 * controller owns. Commands and queries go down to the manager as coroutines; its callbacks come
 * back through the listener base and leave as events. Resizes also start a delayed size check.
 * Call initialize first; dispose ends the callbacks, the pending check and the events.
 */
#pragma once

#include <functional>
#include <memory>

#include <QTimer>

#include "app/windowing/data/services/desktop_window_manager.h"
#include "app/windowing/domain/services/window_controller.h"

namespace zv {

// Ends the process with the given exit status.
using ProcessExit = std::function<void(int)>;
ProcessExit defaultProcessExit();

class DesktopWindowController : public WindowController, public DesktopWindowListener {
    Q_OBJECT
public:
    struct Timing {
        // Quiet time in milliseconds after the last resize before the size is checked.
        int constraintDelayMs = 150;
        // Milliseconds between asking the manager to close and ending the process.
        int closePauseMs = 50;
    };

    // The exit callback must not be empty, since close ends by calling it.
    DesktopWindowController(std::unique_ptr<DesktopWindowManager> manager, ProcessExit exitProcess,
                            Timing timing, QObject* parent = nullptr);
    explicit DesktopWindowController(std::unique_ptr<DesktopWindowManager> manager,
                                     QObject* parent = nullptr);
    ~DesktopWindowController() override;

    QCoro::Task<AppWindowState> initialize() override;
    QCoro::Task<bool> isMaximized() override;
    QCoro::Task<bool> isMinimized() override;
    QCoro::Task<> minimize() override;
    QCoro::Task<> maximize() override;
    QCoro::Task<> restore() override;
    QCoro::Task<> close() override;
    QCoro::Task<bool> startDragging() override;
    QCoro::Task<bool> startResize(WindowResizeDirection direction, double minWidth,
                                  double minHeight) override;
    QCoro::Task<QSizeF> getCurrentSize() override;
    QCoro::Task<QPointF> getCurrentPosition() override;
    QCoro::Task<> dispose() override;

    void onWindowMove() override;
    void onWindowResize() override;
    void onWindowRestore() override;
    void onWindowUnmaximize() override;
    void onWindowMinimize() override;
    void onWindowMaximize() override;
    void onWindowBlur() override;
    void onWindowFocus() override;
    void onWindowClose() override;

    bool constraintPending() const { return constraintTimer_.isActive(); }
    // The reference lasts as long as the controller, so a coroutine must test its guard again
    // after a wait.
    DesktopWindowManager& manager() { return *manager_; }

private:
    QCoro::Task<bool> refusesWindowGestures();
    void emitEvent(const AppWindowEvent& event);
    void scheduleSizeConstraint();
    QCoro::Task<> applySizeConstraint();
    QCoro::Task<> emitCurrentPosition();
    QCoro::Task<> emitCurrentSize();

    std::unique_ptr<DesktopWindowManager> manager_;
    ProcessExit exitProcess_;
    Timing timing_;
    QTimer constraintTimer_;
    // Set once the set-up has succeeded; while false, close goes straight to the exit.
    bool initialized_ = false;
    bool applyingConstraint_ = false;
    bool disposed_ = false;
};

}  // namespace zv
