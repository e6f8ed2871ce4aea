/*
 * Draws an icon button whose look is worked out from its parameters, the mouse state and the theme
 * at each paint. Nothing derived is cached, so a theme change only needs a repaint. Enabled state,
 * cursor and fixed size are the exception: applyParams() copies them onto the widget and must run
 * after every change of params_.
 */
#include "presentation/widgets/buttons/action_button.h"

#include <QPainter>

#include "presentation/widgets/common/kit_icon.h"

namespace zv {

ActionButton::ActionButton(ActionButtonParams params, QWidget* parent)
    : KitButtonBase(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("actionButton"));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Reads params_ at click time, so a callback replaced through setParams() takes effect
        // without reconnecting.
        if (!isEffectivelyDisabled() && params_.onPressed) params_.onPressed();
    });
    applyParams();
    bindToTheme();
}

void ActionButton::setParams(ActionButtonParams params) {
    params_ = std::move(params);
    applyParams();
}

void ActionButton::applyParams() {
    const bool disabled = isEffectivelyDisabled();
    setEnabled(!disabled);
    ButtonStyles::applyButtonMouseCursor(this, disabled);
    if (params_.width || params_.height) {
        // A missing dimension falls back to the icon size: width 40 alone with iconSize 24 gives
        // 40 x 24.
        setFixedSize(params_.width.value_or(params_.iconSize), params_.height.value_or(params_.iconSize));
    } else {
        setFixedSize(params_.iconSize, params_.iconSize);
    }
    update();
}

bool ActionButton::isEffectivelyDisabled() const { return params_.isDisabled || !params_.onPressed; }

// Disabled wins over everything, and pressed is tested before hovered because a button under the
// mouse is usually both.
QColor ActionButton::currentIconColor() const {
    if (isEffectivelyDisabled()) return KitColors::disabledGrey;
    if (!params_.useIconColorStates) return params_.iconColor;
    if (isPressedDown()) return themeColors().buttonPressedColor;
    if (isHovered()) return themeColors().buttonHoverColor;
    return params_.iconColor;
}

ButtonStyle ActionButton::currentStyle() const {
    // Icon colour states take precedence over a transparent background when both flags are set.
    if (params_.useIconColorStates) return ButtonStyles::createIconColorStateButtonStyle(params_.isCircular);
    if (params_.isBackgroundTransparent)
        return ButtonStyles::createTransparentButtonStyle(params_.isCircular);
    return ButtonStyles::createIconButtonStyle(params_.isCircular, themeColors(), params_.iconSize);
}

QColor ActionButton::currentBackgroundColor() const {
    return currentStyle().backgroundFor(isHovered(), isPressedDown(), isEffectivelyDisabled());
}

// The size was fixed by applyParams(), so the current size is also the wanted one.
QSize ActionButton::sizeHint() const { return size(); }

QRectF ActionButton::buttonRect() const {
    QRectF r(0, 0, params_.iconSize, params_.iconSize);
    // Keeps the painted square centred in a larger widget: a 24 pixel icon in 40 x 24 starts at x
    // = 8. The extra area still belongs to the widget but stays unpainted.
    r.moveCenter(QRectF(rect()).center());
    return r;
}

void ActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = buttonRect();
    currentStyle().paint(p, r, isHovered(), isPressedDown(), isEffectivelyDisabled());
    KitIcon::paint(p, r, params_.icon, params_.svgName, currentIconColor());
}

void ActionButton::onThemeChanged() { update(); }

}  // namespace zv
