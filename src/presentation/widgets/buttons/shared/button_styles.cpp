/*
 * Holds the drawing rules of icon buttons and the presets that select them. A preset returns a
 * plain ButtonStyle value; paint then asks it for a fill and an overlay for the current pointer
 * state and draws them in one shape. paint fills the rectangle it is given and does not look at
 * fixedSize.
 */
#include "presentation/widgets/buttons/shared/button_styles.h"

#include <QPainter>
#include <QWidget>

namespace zv {

QColor ButtonStyle::backgroundFor(bool hovered, bool pressed, bool disabled) const {
    // Checked first because transparent presets leave the three colours unset, and an unset QColor
    // counts as opaque.
    if (fill == Fill::transparent) return Qt::transparent;
    if (disabled) return buttonColor;
    if (pressed) return pressedColor;
    if (hovered) return hoverColor;
    return buttonColor;
}

QColor ButtonStyle::overlayFor(bool hovered, bool pressed, bool disabled) const {
    if (!standardOverlay || disabled) return Qt::transparent;
    // White at 26 of 255, about 10 %; the hover value 20 is about 8 %.
    if (pressed) return QColor(255, 255, 255, 26);
    if (hovered) return QColor(255, 255, 255, 20);
    return Qt::transparent;
}

void ButtonStyle::paint(QPainter& p, const QRectF& rect, bool hovered, bool pressed, bool disabled) const {
    // Saved and restored because callers go on to draw the icon with the same painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The order matters: the overlay is translucent and must land on top of the fill.
    for (const QColor& c :
         {backgroundFor(hovered, pressed, disabled), overlayFor(hovered, pressed, disabled)}) {
        if (c.alpha() == 0) continue;
        p.setBrush(c);
        if (circular) {
            p.drawEllipse(rect);
        } else {
            p.drawRect(rect);
        }
    }
    p.restore();
}

ButtonStyle ButtonStyles::createTransparentButtonStyle(bool isCircular, std::optional<int> iconSize) {
    ButtonStyle s;
    s.fill = ButtonStyle::Fill::transparent;
    s.circular = isCircular;
    s.standardOverlay = true;
    s.fixedSize = iconSize;
    return s;
}

ButtonStyle ButtonStyles::createIconButtonStyle(bool isCircular, const ThemeColors& colors, int iconSize) {
    ButtonStyle s;
    s.fill = ButtonStyle::Fill::themed;
    s.circular = isCircular;
    s.fixedSize = iconSize;
    s.buttonColor = colors.buttonColor;
    s.hoverColor = colors.buttonHoverColor;
    s.pressedColor = colors.buttonPressedColor;
    return s;
}

ButtonStyle ButtonStyles::createIconColorStateButtonStyle(bool isCircular) {
    ButtonStyle s;
    s.fill = ButtonStyle::Fill::transparent;
    s.circular = isCircular;
    s.standardOverlay = false;
    return s;
}

Qt::CursorShape ButtonStyles::buttonMouseCursor(bool disabled) {
    return disabled ? Qt::ArrowCursor : Qt::PointingHandCursor;
}

void ButtonStyles::applyButtonMouseCursor(QWidget* widget, bool disabled) {
    if (widget) widget->setCursor(buttonMouseCursor(disabled));
}

}  // namespace zv
