/*
 * Gives window enum members readable names by using their numeric value as an index, so each table
 * must keep the order of its enum.
 */
#include "app/windowing/domain/entities/window_state.h"

namespace zv {

QString toString(AppWindowEventType type) {
    static const char* names[] = {"resized",  "moved",        "maximized",     "minimized",
                                  "restored", "focusChanged", "closeRequested"};
    return QStringLiteral("AppWindowEventType.") + QString::fromLatin1(names[static_cast<int>(type)]);
}

QString toString(WindowResizeDirection direction) {
    static const char* names[] = {"top",     "bottom",   "left",       "right",
                                  "topLeft", "topRight", "bottomLeft", "bottomRight"};
    // Codes start at 1 and the table at 0: topLeft has code 5 and reads names[4].
    return QStringLiteral("WindowResizeDirection.") + QString::fromLatin1(names[code(direction) - 1]);
}

}  // namespace zv
