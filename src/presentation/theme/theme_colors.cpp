/*
 * Derives translucent fills by replacing a colour's alpha; content sections use the theme's own
 * opacity, title bars a fixed one.
 */
#include "presentation/theme/theme_colors.h"

namespace zv {

QColor withOpacity(QColor c, double opacity) {
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

QColor ThemeColors::contentSectionColor() const { return withOpacity(overlayColor, overlayOpacity); }

QColor ThemeColors::titleBarColor() const { return withOpacity(overlayColor, 0.3); }

}  // namespace zv
