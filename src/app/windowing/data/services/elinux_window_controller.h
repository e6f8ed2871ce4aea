/*
 * Declares the WindowController for the embedded window system, built on a Paneward object held by
 * value, so callers use it through the same interface as the desktop controller. The operations
 * are coroutines, and what they share is kept in two timers, two signal connections, the last
 * known geometry and a few flags. The longer constructor takes the process exit and the timer
 * intervals from outside.
 */
#pragma once

#include <memory>
#include <optional>

#include <QTimer>

#include "app/windowing/data/services/desktop_window_controller.h"
#include "app/windowing/domain/services/window_controller.h"
#include "paneward/paneward.h"

namespace zv {

// Drives the window on the embedded window system through the window-control plug-in.
class ElinuxWindowController : public WindowController {
    Q_OBJECT
public:
    // A member left out keeps its default: Timing{20} sets pollIntervalMs to 20 and leaves
    // constraintDelayMs at 150.
    struct Timing {
        int pollIntervalMs = 100;
        int constraintDelayMs = 150;
    };

    ElinuxWindowController(ProcessExit exitProcess, Timing timing, QObject* parent = nullptr);
    explicit ElinuxWindowController(QObject* parent = nullptr);
    ~ElinuxWindowController() override;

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

    bool constraintPending() const { return constraintTimer_.isActive(); }
    // Asks the poll timer itself, not the separate flag polling_.
    bool polling() const { return pollTimer_.isActive(); }

private:
    QCoro::Task<bool> refusesWindowGestures();
    void handlePluginEvent(const WindowEvent& event);
    void emitEvent(const AppWindowEvent& event);
    void recordSize(const QSizeF& size);
    void scheduleSizeConstraint();
    QCoro::Task<> applySizeConstraint();
    QCoro::Task<> pollTick();

    Paneward paneward_;
    ProcessExit exitProcess_;
    Timing timing_;
    QMetaObject::Connection eventSubscription_;
    QMetaObject::Connection errorSubscription_;
    QTimer pollTimer_;
    QTimer constraintTimer_;
    // Empty until a size is stored, so "unknown" stays distinct from a real size; the position
    // starts at 0,0 instead.
    std::optional<QSizeF> lastKnownSize_;
    QPointF lastKnownPosition_{0, 0};
    bool initialized_ = false;
    bool applyingConstraint_ = false;
    bool polling_ = false;
    bool disposed_ = false;
};

}  // namespace zv
