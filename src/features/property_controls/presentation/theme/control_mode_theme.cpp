/*
 * Supplies text styles for the camera controls; the live-value style is built once, on first use,
 * from AppTheme's content size.
 */
#include "features/property_controls/presentation/theme/control_mode_theme.h"

namespace zv {

const TextStyle& ControlModeTheme::contentStyle() { return AppTheme::contentStyle; }

const TextStyle& ControlModeTheme::realtimeValueStyle() {
    static const TextStyle style{AppTheme::contentStyle.size, 400, QColor(0xF5, 0x63, 0x23)};
    return style;
}

}  // namespace zv
