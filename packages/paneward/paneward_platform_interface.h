#pragma once

#include <memory>
#include <optional>

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <qcoro/qcorotask.h>

#include "paneward/window_event.h"

namespace zv {

// Broadcast stream of the plug-in's window events: every listener connected when an event
// arrives receives it; an event that cannot be read arrives as an error and later events still
// follow.
class WindowEventStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void event(const zv::WindowEvent& event);
    void error(const QString& errorText);
};

// The replaceable implementation behind the `Paneward` facade.
class PanewardPlatform {
public:
    virtual ~PanewardPlatform() = default;

    // The implementation in use; a method-channel one is created on first use.
    static PanewardPlatform& instance();
    // Installs another implementation (null is refused with ArgumentError).
    static void setInstance(std::unique_ptr<PanewardPlatform> platform);

    virtual QCoro::Task<bool> startWindowDrag() = 0;
    virtual QCoro::Task<bool> startWindowResize(int direction, int minWidth, int minHeight) = 0;
    virtual QCoro::Task<bool> isWindowMinimized() = 0;
    virtual QCoro::Task<bool> isWindowMaximized() = 0;
    virtual QCoro::Task<bool> minimizeWindow() = 0;
    virtual QCoro::Task<bool> maximizeWindow() = 0;
    virtual QCoro::Task<bool> restoreWindow() = 0;
    virtual QCoro::Task<std::optional<QPointF>> getWindowPosition() = 0;
    virtual QCoro::Task<std::optional<QSizeF>> getWindowSize() = 0;
    virtual QCoro::Task<bool> setWindowSize(int width, int height) = 0;
    virtual QCoro::Task<bool> setWindowTitle(const QString& title) = 0;
    // Made on first use and kept; every later call answers the same stream.
    virtual WindowEventStream& windowEvents() = 0;
};

}  // namespace zv
