/*
 * Edits a copy of the button's parameters and hands it back whole, so the text, callback, size and
 * other fields not set here keep their values.
 */
#include "presentation/widgets/buttons/primary_button_style.h"

#include "presentation/theme/theme_colors.h"
#include "presentation/widgets/buttons/themed_text_button.h"

namespace zv {

void applyPrimaryButtonStyle(ThemedTextButton& button, const ThemeColors& colors) {
    ThemedTextButtonParams p = button.params();
    p.backgroundfillColor = colors.accentColor;
    p.hoverBackgroundColor = colors.accentColor.lighter(115);
    p.pressedBackgroundColor = colors.accentColor.darker(115);
    p.foregroundColor = QColor(Qt::white);
    p.fontWeight = 700;
    p.fontSize = 14;
    button.setParams(p);
}

}  // namespace zv
