#pragma once

#include <optional>

#include <QColor>
#include <QRectF>

#include "presentation/theme/theme_colors.h"

class QPainter;
class QWidget;

namespace zv {

// How an icon button fills and shapes itself; built by ButtonStyles.
struct ButtonStyle {
    enum class Fill { transparent, themed };
    Fill fill = Fill::transparent;
    bool circular = false;
    // The toolkit's faint hover and press overlay over a transparent fill.
    bool standardOverlay = false;
    // Minimum, maximum and fixed size in one.
    std::optional<int> fixedSize;
    QColor buttonColor, hoverColor, pressedColor;

    // The fill for one pointer state; transparent for transparent styles.
    QColor backgroundFor(bool hovered, bool pressed, bool disabled) const;
    // The overlay drawn over the fill; transparent when there is none.
    QColor overlayFor(bool hovered, bool pressed, bool disabled) const;
    void paint(QPainter& p, const QRectF& rect, bool hovered, bool pressed, bool disabled) const;
};

class ButtonStyles {
public:
    // Transparent, no padding, circle or square corners, sized iconSize when given.
    static ButtonStyle createTransparentButtonStyle(bool isCircular,
                                                    std::optional<int> iconSize = std::nullopt);
    // Theme button colour, hover colour while hovered, pressed colour while pressed; the
    // button colour also while disabled.
    static ButtonStyle createIconButtonStyle(bool isCircular, const ThemeColors& colors, int iconSize);
    // No fill and no overlay: the icon colour alone shows the pointer state.
    static ButtonStyle createIconColorStateButtonStyle(bool isCircular);

    // Pointing hand while enabled, arrow while disabled: the cursor rule of every kit control.
    static Qt::CursorShape buttonMouseCursor(bool disabled);
    static void applyButtonMouseCursor(QWidget* widget, bool disabled);
};

}  // namespace zv
