#pragma once

#include <optional>

#include <QMetaType>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QVariant>

namespace zv {

enum class WindowEventType { resized, moved, maximized, minimized, restored, focusChanged };

// "WindowEventType.<member>"
QString toString(WindowEventType type);

// One event of the window-control plug-in.
struct WindowEvent {
    WindowEventType type = WindowEventType::resized;
    std::optional<QSizeF> size;
    std::optional<QPointF> position;
    std::optional<bool> isFocused;

    // Reads an event map. A "type" that is not text, a size or position value that is present
    // but not a number, or an "isFocused" that is not a flag throws FormatException.
    static WindowEvent fromMap(const QVariantMap& map);

    // "WindowEvent(type: ..., size: ..., position: ..., isFocused: ...)"
    QString toString() const;
};

}  // namespace zv

Q_DECLARE_METATYPE(zv::WindowEvent)
