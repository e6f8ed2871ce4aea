/*
 * Draws a fixed-size text button for dialogs, choosing its colours from the disabled, pressed and
 * hovered states at each paint. The click handler can be swapped later; applyEnabled() then brings
 * the enabled state, cursor and picture back in line with it. The colours are constants, not taken
 * from the current theme.
 */
#include "presentation/widgets/buttons/dialog_themed_text_button.h"

#include <QPainter>

#include "presentation/widgets/buttons/shared/button_styles.h"

namespace zv {

namespace {
const QColor kDarkOrange(0xC4, 0x4F, 0x1C);
}

DialogThemedTextButton* DialogThemedTextButton::styleA(const QString& text, std::function<void()> onPressed,
                                                       int width, int height, QWidget* parent) {
    return new DialogThemedTextButton(text, std::move(onPressed), width, height, parent);
}

DialogThemedTextButton::DialogThemedTextButton(const QString& text, std::function<void()> onPressed,
                                               int width, int height, QWidget* parent)
    : KitButtonBase(parent), onPressed_(std::move(onPressed)) {
    setObjectName(QStringLiteral("dialogThemedTextButton"));
    setText(text);
    setAccessibleName(text);
    setFixedSize(width, height);
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(15);
    f.setWeight(QFont::Normal);
    setFont(f);
    // Connected once for the button's lifetime; it reads onPressed_ when clicked, so
    // setOnPressed() needs no new connection. The check skips an empty function, which would throw
    // std::bad_function_call.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onPressed_) onPressed_();
    });
    applyEnabled();
}

void DialogThemedTextButton::setOnPressed(std::function<void()> onPressed) {
    onPressed_ = std::move(onPressed);
    applyEnabled();
}

void DialogThemedTextButton::applyEnabled() {
    setEnabled(!isEffectivelyDisabled());
    ButtonStyles::applyButtonMouseCursor(this, isEffectivelyDisabled());
    update();
}

// The first matching state wins, so pressed must come before hovered. Only the resting look has a
// border; the others are plain fills with width 0.
DialogThemedTextButton::Look DialogThemedTextButton::currentLook() const {
    if (isEffectivelyDisabled()) return {KitColors::disabledGrey, KitColors::disabledGrey, 0, {}};
    if (isPressedDown()) return {kDarkOrange, Qt::white, 0, {}};
    if (isHovered()) return {KitColors::accentOrange, Qt::white, 0, {}};
    return {Qt::white, KitColors::accentOrange, 1.5, KitColors::accentOrange};
}

void DialogThemedTextButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Look look = currentLook();
    p.fillRect(rect(), look.background);
    if (look.borderWidth > 0) {
        // A pen is centred on its path, so the rectangle is moved in by half the width. With 1.5
        // the inset is 0.75, and the stroke covers 0 to 1.5 from the edge instead of being half
        // cut off.
        const qreal half = look.borderWidth / 2;
        p.setPen(QPen(look.border, look.borderWidth));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
    }
    p.setPen(look.label);
    p.setFont(font());
    // A single line: the text is neither wrapped nor shortened with an ellipsis, so the width
    // given to the constructor has to fit it.
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

}  // namespace zv
