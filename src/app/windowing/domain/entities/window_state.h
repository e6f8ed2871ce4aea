#pragma once

#include <optional>

#include <QMetaType>
#include <QPointF>
#include <QSizeF>
#include <QString>

namespace zv {

// The window as the title bar, window buttons and frame see it. Every change is a new record.
struct AppWindowState {
    bool isInitialized = false;
    bool isMaximized = false;
    bool isMinimized = false;
    bool isFocused = true;
    bool isToggling = false;
    bool isClosing = false;
    QSizeF size{0, 0};
    QPointF position{0, 0};

    // Left-out arguments keep the current value, so no field can be set back to empty.
    AppWindowState copyWith(
        std::optional<bool> isInitialized = std::nullopt, std::optional<bool> isMaximized = std::nullopt,
        std::optional<bool> isMinimized = std::nullopt, std::optional<bool> isFocused = std::nullopt,
        std::optional<bool> isToggling = std::nullopt, std::optional<bool> isClosing = std::nullopt,
        std::optional<QSizeF> size = std::nullopt, std::optional<QPointF> position = std::nullopt) const {
        AppWindowState s = *this;
        if (isInitialized) s.isInitialized = *isInitialized;
        if (isMaximized) s.isMaximized = *isMaximized;
        if (isMinimized) s.isMinimized = *isMinimized;
        if (isFocused) s.isFocused = *isFocused;
        if (isToggling) s.isToggling = *isToggling;
        if (isClosing) s.isClosing = *isClosing;
        if (size) s.size = *size;
        if (position) s.position = *position;
        return s;
    }

    bool operator==(const AppWindowState& o) const {
        return isInitialized == o.isInitialized && isMaximized == o.isMaximized &&
               isMinimized == o.isMinimized && isFocused == o.isFocused && isToggling == o.isToggling &&
               isClosing == o.isClosing && size.width() == o.size.width() &&
               size.height() == o.size.height() && position.x() == o.position.x() &&
               position.y() == o.position.y();
    }
};

enum class AppWindowEventType {
    resized,
    moved,
    maximized,
    minimized,
    restored,
    focusChanged,
    closeRequested
};

// "AppWindowEventType.<member>"
QString toString(AppWindowEventType type);

struct AppWindowEvent {
    AppWindowEventType type;
    std::optional<QSizeF> size;
    std::optional<QPointF> position;
    std::optional<bool> isFocused;
};

// Each member carries the code the embedded window-control plug-in expects.
enum class WindowResizeDirection {
    top = 1,
    bottom = 2,
    left = 3,
    right = 4,
    topLeft = 5,
    topRight = 6,
    bottomLeft = 7,
    bottomRight = 8,
};

inline int code(WindowResizeDirection d) { return static_cast<int>(d); }
// "WindowResizeDirection.<member>"
QString toString(WindowResizeDirection direction);

// Sizes within one logical pixel in both directions count as equal.
inline bool sizesDiffer(const QSizeF& a, const QSizeF& b) {
    return qAbs(a.width() - b.width()) > 1.0 || qAbs(a.height() - b.height()) > 1.0;
}

}  // namespace zv

Q_DECLARE_METATYPE(zv::AppWindowEvent)
