/*
 * Draws a push button with a single line of text and an optional glyph before it. Settings left
 * out fall back to a fixed default or to the current theme's colour. setParams replaces the whole
 * set and runs applyParams, which pushes text, cursor, enabled state and size limits into the
 * widget. The colours are not stored: each paint works them out from the params, the theme and the
 * pointer state.
 */
#include "presentation/widgets/buttons/themed_text_button.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include "presentation/widgets/buttons/shared/button_styles.h"
#include "presentation/widgets/common/kit_icon.h"

namespace zv {

namespace {
constexpr int kIconGap = 8;
}

ThemedTextButton::ThemedTextButton(ThemedTextButtonParams params, QWidget* parent)
    : KitButtonBase(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("themedTextButton"));
    // The callback is looked up at click time, so setParams can swap it without a new connection.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (params_.onPressed) params_.onPressed();
    });
    applyParams();
    bindToTheme();
}

void ThemedTextButton::setParams(ThemedTextButtonParams params) {
    params_ = std::move(params);
    applyParams();
}

void ThemedTextButton::applyParams() {
    const bool disabled = isEffectivelyDisabled();
    setEnabled(!disabled);
    ButtonStyles::applyButtonMouseCursor(this, disabled);
    setText(params_.text);
    setAccessibleName(params_.text);
    setFont(labelFont());
    // setFixedSize and setFixedHeight leave their values behind as minimum and maximum. Clearing
    // both first lets the button return to its natural size when the new params carry no height.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (params_.height) {
        if (params_.width) {
            setFixedSize(*params_.width, *params_.height);
        } else {
            setFixedHeight(*params_.height);
        }
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
    update();
}

QFont ThemedTextButton::labelFont() const {
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(params_.fontSize.value_or(12));
    f.setWeight(static_cast<QFont::Weight>(params_.fontWeight.value_or(400)));
    return f;
}

QMargins ThemedTextButton::padding() const { return params_.padding.value_or(QMargins(12, 0, 12, 0)); }

QColor ThemedTextButton::currentBackgroundColor() const {
    // The first state that holds decides: pressed, hovered, disabled, transparent, initially
    // hovered, then the plain fill. A transparent button is therefore clear only at rest and still
    // gets its hover and pressed colours.
    const ThemeColors& t = themeColors();
    if (isPressedDown()) return params_.pressedBackgroundColor.value_or(t.buttonPressedColor);
    if (isHovered()) return params_.hoverBackgroundColor.value_or(t.buttonHoverColor);
    if (isEffectivelyDisabled()) return params_.disabledBackgroundColor.value_or(t.buttonColor);
    if (params_.isBackgroundTransparent) return Qt::transparent;
    if (params_.isInitiallyHovered) return t.buttonHoverColor;
    return params_.backgroundfillColor.value_or(t.buttonColor);
}

QColor ThemedTextButton::currentForegroundColor() const {
    QColor c = params_.foregroundColor.value_or(QColor(Qt::white));
    // Scales the alpha instead of replacing it, so a translucent colour keeps its proportion: 1.0
    // becomes 0.3 and 0.5 becomes 0.15.
    if (isEffectivelyDisabled()) c.setAlphaF(c.alphaF() * 0.3f);
    return c;
}

QSize ThemedTextButton::sizeHint() const {
    const QFontMetrics fm(labelFont());
    int w = fm.horizontalAdvance(params_.text);
    int h = fm.height();
    if (!params_.leadingIcon.isEmpty()) {
        // With the default font size an icon adds 16 + 8 = 24 to the text width; default padding
        // and slack then add 12 + 12 + 2 = 26.
        const int icon = params_.fontSize.value_or(12) + 4;
        w += icon + kIconGap;
        h = std::max(h, icon);
    }
    const QMargins pad = padding();
    // A little slack so rounding never cuts the label of a button sized to it.
    QSize s(w + pad.left() + pad.right() + 2, h + pad.top() + pad.bottom());
    // A width counts only together with a height, as in applyParams.
    if (params_.height) {
        s.setHeight(*params_.height);
        if (params_.width) s.setWidth(*params_.width);
    }
    return s;
}

void ThemedTextButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = params_.borderRadius.value_or(0.0);
    // Half a pixel inside the edge, so the one pixel border falls wholly within the widget and is
    // not clipped.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, radius, radius);
    p.fillPath(shape, currentBackgroundColor());
    if (hasFrame()) {
        QColor border = Qt::white;
        border.setAlphaF(0.5f);
        p.setPen(QPen(border, 1));
        p.drawPath(shape);
    }

    const QRect content = rect().marginsRemoved(padding());
    const QColor fg = currentForegroundColor();
    p.setFont(labelFont());
    p.setPen(fg);
    const Qt::Alignment align = params_.alignment.value_or(Qt::AlignCenter);
    if (params_.leadingIcon.isEmpty()) {
        p.drawText(content, int(align) | Qt::TextSingleLine, params_.text);
        return;
    }
    // A row as narrow as its content: icon, gap, text cut with an ellipsis.
    const int icon = params_.fontSize.value_or(12) + 4;
    const QFontMetrics fm(labelFont());
    // With 100 pixels of content and a 16 pixel icon the text gets 100 - 16 - 8 = 76; the floor of
    // 0 covers content narrower than icon and gap.
    const QString text =
        fm.elidedText(params_.text, Qt::ElideRight, std::max(0, content.width() - icon - kIconGap));
    const int rowWidth = icon + kIconGap + fm.horizontalAdvance(text);
    const int rowHeight = std::max(icon, fm.height());
    const QRect row = QStyle::alignedRect(layoutDirection(), align, QSize(rowWidth, rowHeight), content);
    KitIcon::paintGlyph(p, QRectF(row.left(), row.center().y() - icon / 2.0, icon, icon), params_.leadingIcon,
                        fg);
    p.setPen(fg);
    p.drawText(QRect(row.left() + icon + kIconGap, row.top(), rowWidth - icon - kIconGap, rowHeight),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

}  // namespace zv
