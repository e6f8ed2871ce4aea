/*
 * Thin forwarding layer for window control: each call looks up PanewardPlatform::instance() anew,
 * so a replaced platform takes effect from the next call. These functions are not coroutines, so
 * an exception from the lookup is thrown at the call itself, not when the task is awaited.
 */
#pragma once

#include "paneward/paneward_platform_interface.h"

namespace zv {

// What the application calls to control its window on the embedded window system.
class Paneward {
public:
    QCoro::Task<bool> startWindowDrag() { return PanewardPlatform::instance().startWindowDrag(); }
    // Direction and minimum sizes are passed on unchecked.
    QCoro::Task<bool> startWindowResize(int direction, int minWidth, int minHeight) {
        return PanewardPlatform::instance().startWindowResize(direction, minWidth, minHeight);
    }
    QCoro::Task<bool> isWindowMinimized() { return PanewardPlatform::instance().isWindowMinimized(); }
    QCoro::Task<bool> isWindowMaximized() { return PanewardPlatform::instance().isWindowMaximized(); }
    QCoro::Task<bool> minimizeWindow() { return PanewardPlatform::instance().minimizeWindow(); }
    QCoro::Task<bool> maximizeWindow() { return PanewardPlatform::instance().maximizeWindow(); }
    QCoro::Task<bool> restoreWindow() { return PanewardPlatform::instance().restoreWindow(); }
    // Empty means that no position was available, so test the optional before use.
    QCoro::Task<std::optional<QPointF>> getWindowPosition() {
        return PanewardPlatform::instance().getWindowPosition();
    }
    QCoro::Task<std::optional<QSizeF>> getWindowSize() {
        return PanewardPlatform::instance().getWindowSize();
    }
    QCoro::Task<bool> setWindowSize(int width, int height) {
        return PanewardPlatform::instance().setWindowSize(width, height);
    }
    QCoro::Task<bool> setWindowTitle(const QString& title) {
        return PanewardPlatform::instance().setWindowTitle(title);
    }
    // The stream belongs to the platform, not to this class; do not keep the reference beyond a
    // change of platform.
    WindowEventStream& windowEvents() { return PanewardPlatform::instance().windowEvents(); }
};

}  // namespace zv
