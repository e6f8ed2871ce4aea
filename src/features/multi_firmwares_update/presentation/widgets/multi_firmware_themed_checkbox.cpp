/*
 * Picks the check box's fill, border and border width from its value, its interaction state and
 * the theme. The checks run in order of rank: disabled wins over the value, and the value over
 * pressing, hovering or focus. The protected overrides pass the current theme to the public
 * functions, which can so be asked about any theme.
 */
#include "features/multi_firmwares_update/presentation/widgets/multi_firmware_themed_checkbox.h"

#include "presentation/theme/theme_colors.h"
#include "presentation/theme/theme_provider.h"

namespace zv {

MultiFirmwareThemedCheckbox::MultiFirmwareThemedCheckbox(std::function<void()> onTapped, QWidget* parent)
    : KitTristateCheckbox(std::move(onTapped), parent) {}

QColor MultiFirmwareThemedCheckbox::fillColor(const ThemeColors& theme) const {
    if (!isEnabled()) return KitColors::disabledGrey;
    if (value() == MultiFirmwareSelectionValue::unchecked) return theme.secondaryColor;
    return KitColors::accentOrange;
}

QColor MultiFirmwareThemedCheckbox::borderColor(const ThemeColors& theme) const {
    if (!isEnabled()) return KitColors::disabledGrey;
    if (value() != MultiFirmwareSelectionValue::unchecked) return KitColors::accentOrange;
    if (isPressedDown()) return theme.buttonPressedColor;
    return theme.accentColor;
}

int MultiFirmwareThemedCheckbox::borderWidth() const {
    // A disabled, checked or mixed box keeps the thin border; pressing, hovering or focus widens
    // it to 2 on an unchecked, enabled box.
    if (!isEnabled() || value() != MultiFirmwareSelectionValue::unchecked) return 1;
    return isPressedDown() || isHovered() || hasFocus() ? 2 : 1;
}

QColor MultiFirmwareThemedCheckbox::currentFillColor() const {
    return fillColor(ThemeProvider::of(this)->currentTheme());
}

QColor MultiFirmwareThemedCheckbox::currentBorderColor() const {
    return borderColor(ThemeProvider::of(this)->currentTheme());
}

}  // namespace zv
