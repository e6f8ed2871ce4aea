/*
 * Draws a square icon button that flips its own state on a click and then tells the owner. The
 * constructor and setParams both end in applyParams, which puts the parameters on the widget.
 * Painting works out icon and colour afresh from params_, selected_ and the pointer state of the
 * base class.
 */
#include "presentation/widgets/buttons/interactive_button.h"

#include <QPainter>

#include "presentation/widgets/buttons/shared/button_styles.h"
#include "presentation/widgets/common/kit_icon.h"

namespace zv {

InteractiveButton::InteractiveButton(InteractiveButtonParams params, QWidget* parent)
    : KitButtonBase(parent), params_(std::move(params)), selected_(params_.isSelected) {
    setObjectName(QStringLiteral("interactiveButton"));
    connect(this, &QAbstractButton::clicked, this, [this] { toggle(); });
    applyParams();
    bindToTheme();
}

void InteractiveButton::setParams(InteractiveButtonParams params) {
    // Compares with the owner's previous wish, not with selected_. If the owner passed false, a
    // click made it true and the owner passes false again, the button stays selected. The
    // comparison has to come before params_ is overwritten.
    const bool ownerChanged = params.isSelected != params_.isSelected;
    params_ = std::move(params);
    if (ownerChanged) selected_ = params_.isSelected;
    applyParams();
}

void InteractiveButton::applyParams() {
    setEnabled(!params_.isDisabled);
    ButtonStyles::applyButtonMouseCursor(this, params_.isDisabled);
    setFixedSize(params_.iconSize, params_.iconSize);
    update();
}

void InteractiveButton::toggle() {
    if (params_.isDisabled) return;
    selected_ = !selected_;
    update();
    // selected_ is already flipped here, so isSelectedState() called from the callback agrees with
    // the argument.
    if (params_.onPressed) params_.onPressed(selected_);
}

QColor InteractiveButton::currentIconColor() const {
    if (params_.isDisabled) return KitColors::disabledGrey;
    if (isPressedDown()) return themeColors().buttonPressedColor;
    // A selected button shares the hover colour, so it keeps that colour after the pointer leaves.
    if (isHovered() || selected_) return themeColors().buttonHoverColor;
    return Qt::white;
}

QString InteractiveButton::currentIconName() const {
    if (params_.svgNames) return selected_ ? params_.svgNames->second : params_.svgNames->first;
    if (params_.icons) return selected_ ? params_.icons->second : params_.icons->first;
    return {};
}

void InteractiveButton::enterEvent(QEnterEvent* event) {
    KitButtonBase::enterEvent(event);
    if (params_.onHovered) params_.onHovered(true);
}

void InteractiveButton::leaveEvent(QEvent* event) {
    KitButtonBase::leaveEvent(event);
    if (params_.onHovered) params_.onHovered(false);
}

void InteractiveButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF r(0, 0, params_.iconSize, params_.iconSize);
    ButtonStyles::createTransparentButtonStyle(false, params_.iconSize)
        .paint(p, r, isHovered(), isPressedDown(), params_.isDisabled);
    const QString name = currentIconName();
    // Tests svgNames first, as currentIconName() does, so an asset name cannot reach the glyph
    // painter.
    if (params_.svgNames) {
        KitIcon::paintSvg(p, r, name, currentIconColor());
    } else {
        KitIcon::paintGlyph(p, r, name, currentIconColor());
    }
}

}  // namespace zv
