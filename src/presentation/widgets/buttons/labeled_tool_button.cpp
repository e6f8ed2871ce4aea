/*
 * Draws a filled rectangle with a centred icon and label, raised by a drop shadow that follows the
 * pointer state. The colours come from the copy in colors_ and the button does not bind to the
 * theme, so new theme colours arrive through setColors. Pointer changes go through
 * onPointerStateChanged, which adjusts the shadow and then repaints.
 */
#include "presentation/widgets/buttons/labeled_tool_button.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

#include "presentation/theme/theme.h"
#include "presentation/widgets/buttons/shared/button_styles.h"
#include "presentation/widgets/common/kit_icon.h"

namespace zv {

namespace {
constexpr int kPadH = 16;
constexpr int kPadV = 6;
constexpr int kGap = 8;

QFont labelFont() {
    TextStyle s = AppTheme::contentWhite;
    s.size = 13;
    return s.font();
}
}  // namespace

LabeledToolButton::LabeledToolButton(Icon icon, std::function<void()> onPressed, const QString& label,
                                     const ThemeColors& colors, QWidget* parent)
    : KitButtonBase(parent), icon_(std::move(icon)), onPressed_(std::move(onPressed)), colors_(colors) {
    setObjectName(QStringLiteral("labeledToolButton"));
    setText(label);
    setAccessibleName(label);
    setFont(labelFont());
    setMinimumHeight(45);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Settled once here: onPressed_ has no setter, so a button built without a callback stays
    // disabled.
    setEnabled(!isEffectivelyDisabled());
    ButtonStyles::applyButtonMouseCursor(this, isEffectivelyDisabled());
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onPressed_) onPressed_();
    });
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 115));
    shadow->setOffset(0, 1);
    // The widget takes ownership of the effect. It must be installed before updateShadow(), which
    // finds it again through graphicsEffect().
    setGraphicsEffect(shadow);
    updateShadow();
}

void LabeledToolButton::setColors(const ThemeColors& colors) {
    colors_ = colors;
    update();
}

QColor LabeledToolButton::currentBackgroundColor() const {
    if (isEffectivelyDisabled()) return KitColors::disabledGrey;
    if (isPressedDown()) return colors_.buttonPressedColor;
    if (isHovered()) return colors_.buttonHoverColor;
    return colors_.buttonColor;
}

int LabeledToolButton::currentElevation() const {
    if (isEffectivelyDisabled()) return 3;
    if (isPressedDown()) return 0;
    if (isHovered()) return 6;
    return 3;
}

void LabeledToolButton::updateShadow() {
    if (auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect())) {
        const int e = currentElevation();
        // At rest the elevation 3 gives blur 6 and offset 1.5, hovered 6 gives 12 and 3, and
        // pressed 0 switches the effect off.
        shadow->setBlurRadius(e * 2);
        shadow->setOffset(0, e / 2.0);
        shadow->setEnabled(e > 0);
    }
}

void LabeledToolButton::onPointerStateChanged() {
    updateShadow();
    update();
}

QSize LabeledToolButton::sizeHint() const {
    const QFontMetrics fm(font());
    // A label 100 wide gives 32 + 26 + 8 + 100 = 166 with the default icon.
    return {kPadH * 2 + icon_.size + kGap + fm.horizontalAdvance(text()),
            std::max(45, kPadV * 2 + std::max(icon_.size, fm.height()))};
}

QSize LabeledToolButton::minimumSizeHint() const { return {kPadH * 2 + icon_.size, 45}; }

void LabeledToolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), currentBackgroundColor());
    const QFontMetrics fm(font());
    const QRect content = rect().adjusted(kPadH, kPadV, -kPadH, -kPadV);
    // At the minimum width of 58 the content is 26 wide, and 26 - 26 - 8 is negative, hence the
    // clamp to 0.
    const QString label =
        fm.elidedText(text(), Qt::ElideRight, std::max(0, content.width() - icon_.size - kGap));
    // Measures the shortened label, so icon and visible text are centred as one row.
    const int rowWidth = icon_.size + kGap + fm.horizontalAdvance(label);
    const int left = content.left() + std::max(0, (content.width() - rowWidth) / 2);
    // QRect::center() rounds down: at height 45 it gives y 22, and the added 0.5 restores the true
    // middle, 22.5.
    const QRectF iconRect(left, content.center().y() - icon_.size / 2.0 + 0.5, icon_.size, icon_.size);
    KitIcon::paint(p, iconRect, icon_.glyph, icon_.svgName, Qt::white);
    p.setPen(Qt::white);
    p.drawText(QRect(left + icon_.size + kGap, content.top(), rowWidth - icon_.size - kGap, content.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
}

}  // namespace zv
