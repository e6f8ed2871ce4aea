#pragma once

#include <QColor>

#include "presentation/theme/theme.h"

namespace zv {

// Text styles and colours of the camera controls.
struct ControlModeTheme {
    static const TextStyle& contentStyle();
    // The live exposure and gain: content style, weight 400, #F56323.
    static const TextStyle& realtimeValueStyle();

    static inline const QColor enabledTint{0xB5, 0xCC, 0xD8};
    static inline const QColor disabledTint{0x55, 0x60, 0x69};
    static inline const QColor accent{0xF5, 0x63, 0x23};
    static inline const QColor hoverAccent{0xFF, 0x76, 0x3A};
    static inline const QColor error{Qt::red};
};

}  // namespace zv
