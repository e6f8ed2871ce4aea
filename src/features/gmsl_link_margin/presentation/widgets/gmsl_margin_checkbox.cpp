/*
 * Derives the check box's colours and border width from its state, testing disabled first, then
 * checked or mixed, and only then pressed, hover and focus.
 */
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_checkbox.h"

namespace zv {

namespace {

const QColor kGmslBoxOrange(0xF5, 0x63, 0x23);
const QColor kGmslBoxInk(0x22, 0x4E, 0x73);

}  // namespace

QColor GmslMarginCheckbox::fillColor() const {
    if (!isEnabled()) return {0xEC, 0xEF, 0xF3};
    if (value() == KitCheckValue::unchecked) return Qt::white;
    return kGmslBoxOrange;
}

QColor GmslMarginCheckbox::borderColor() const {
    if (!isEnabled()) return {0x55, 0x60, 0x69};
    if (value() != KitCheckValue::unchecked) return kGmslBoxOrange;
    if (isPressedDown()) return kGmslBoxInk;
    if (isHovered() || hasFocus()) return kGmslBoxOrange;
    return {0x16, 0x5F, 0x97};
}

// Keeps to the order of borderColor(): the 2-pixel border appears just where an enabled, unchecked
// box is pressed, hovered or focused.
int GmslMarginCheckbox::borderWidth() const {
    if (!isEnabled() || value() != KitCheckValue::unchecked) return 1;
    return isPressedDown() || isHovered() || hasFocus() ? 2 : 1;
}

}  // namespace zv
