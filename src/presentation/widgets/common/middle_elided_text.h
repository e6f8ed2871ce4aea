#pragma once

#include <QString>

class QFontMetrics;

namespace zv {

// The text as drawn in width: whole when it fits, else shortened in the middle, keeping a trailing
// " (...)" whole where there is room. Names of one camera model differ at their end, so a cut at
// the end would hide what tells them apart.
QString middleElidedText(const QFontMetrics& fm, const QString& text, int width);

}  // namespace zv
