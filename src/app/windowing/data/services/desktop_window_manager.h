#pragma once

#include <functional>

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <qcoro/qcorotask.h>

#include "app/windowing/domain/entities/window_state.h"

namespace zv {

// Window notifications of the desktop window manager.
class DesktopWindowListener {
public:
    virtual ~DesktopWindowListener() = default;
    virtual void onWindowMove() = 0;
    virtual void onWindowResize() = 0;
    virtual void onWindowRestore() = 0;
    virtual void onWindowUnmaximize() = 0;
    virtual void onWindowMinimize() = 0;
    virtual void onWindowMaximize() = 0;
    virtual void onWindowBlur() = 0;
    virtual void onWindowFocus() = 0;
    virtual void onWindowClose() = 0;
};

struct DesktopWindowOptions {
    // The system title bar is hidden; its window buttons stay.
    bool hiddenTitleBarKeepButtons = true;
    QSizeF size;
    QSizeF minimumSize;
    QColor backgroundColor;
    QString title;
};

// The desktop window-manager facility the desktop controller drives. Every operation may fail.
class DesktopWindowManager {
public:
    virtual ~DesktopWindowManager() = default;

    virtual QCoro::Task<> ensureInitialized() = 0;
    virtual void addListener(DesktopWindowListener* listener) = 0;
    virtual void removeListener(DesktopWindowListener* listener) = 0;
    // Applies the options (title bar, leave full screen, unmaximise, restore, size, minimum
    // size, background, title, in this order), then runs `onReady` without waiting for it.
    virtual QCoro::Task<> waitUntilReadyToShow(const DesktopWindowOptions& options,
                                               std::function<void()> onReady) = 0;
    virtual QCoro::Task<> setMinimumSize(QSizeF size) = 0;
    virtual QCoro::Task<> setPreventClose(bool prevent) = 0;
    virtual QCoro::Task<> show() = 0;
    virtual QCoro::Task<> close() = 0;
    virtual QCoro::Task<QSizeF> getSize() = 0;
    virtual QCoro::Task<QPointF> getPosition() = 0;
    virtual QCoro::Task<bool> isMaximized() = 0;
    virtual QCoro::Task<bool> isMinimized() = 0;
    virtual QCoro::Task<> maximize() = 0;
    virtual QCoro::Task<> unmaximize() = 0;
    virtual QCoro::Task<> restore() = 0;
    virtual QCoro::Task<> minimize() = 0;
    virtual QCoro::Task<> startDragging() = 0;
    virtual QCoro::Task<> startResizing(WindowResizeDirection edge) = 0;
    virtual QCoro::Task<> setSize(QSizeF size) = 0;
};

}  // namespace zv
