#pragma once

#include <QObject>
#include <QPointF>
#include <QSizeF>

#include <qcoro/qcorotask.h>

#include "app/windowing/domain/entities/window_state.h"

namespace zv {

// Drives the application window on the running window system.
class WindowController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~WindowController() override = default;

    // Prepares the window the first time; every call answers the current state.
    virtual QCoro::Task<AppWindowState> initialize() = 0;
    // Queries answer false when the window system cannot be asked.
    virtual QCoro::Task<bool> isMaximized() = 0;
    virtual QCoro::Task<bool> isMinimized() = 0;
    virtual QCoro::Task<> minimize() = 0;
    virtual QCoro::Task<> maximize() = 0;
    virtual QCoro::Task<> restore() = 0;
    // Closes the window and ends the process with exit status 0.
    virtual QCoro::Task<> close() = 0;
    virtual QCoro::Task<bool> startDragging() = 0;
    virtual QCoro::Task<bool> startResize(WindowResizeDirection direction, double minWidth,
                                          double minHeight) = 0;
    // Never fail: fall back to the last known value or the default.
    virtual QCoro::Task<QSizeF> getCurrentSize() = 0;
    virtual QCoro::Task<QPointF> getCurrentPosition() = 0;
    // Only the first call has an effect; nothing is emitted afterwards.
    virtual QCoro::Task<> dispose() = 0;

signals:
    // Broadcast: a listener hears the events emitted after it connected.
    void events(const zv::AppWindowEvent& event);
};

}  // namespace zv
