#pragma once

#include <QColor>

namespace zv::gmsl_margin_chart_colors {

inline const QColor kPass{0x3F, 0xA2, 0x52};
inline const QColor kFail{0xB3, 0x29, 0x22};
// The minimum required margin: the dashed marker and its label.
inline const QColor kMinimumMarker{0xFF, 0x76, 0x3A};
inline const QColor kSelectedTab{0xF5, 0x63, 0x23};
inline const QColor kUnselectedTab{0x70, 0x7C, 0x8E};
inline const QColor kText{0x22, 0x4E, 0x73};
inline const QColor kBorder{0xC9, 0xD2, 0xDF};
inline const QColor kEmptyTrack{0xEC, 0xEF, 0xF3};

inline QColor verdictColor(bool passes) { return passes ? kPass : kFail; }

}  // namespace zv::gmsl_margin_chart_colors
