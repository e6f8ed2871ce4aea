/*
 * Funnels press, release, enter and leave into onPointerStateChanged and theme changes into
 * onThemeChanged, so a subclass reacts in two hooks.
 */
#include "presentation/widgets/buttons/kit_button_base.h"

#include <QEnterEvent>

namespace zv {

KitButtonBase::KitButtonBase(QWidget* parent) : QAbstractButton(parent) {
    connect(this, &QAbstractButton::pressed, this, [this] { onPointerStateChanged(); });
    connect(this, &QAbstractButton::released, this, [this] { onPointerStateChanged(); });
}

const ThemeColors& KitButtonBase::themeColors() const {
    // Until bindToTheme() has run there is no binding, so the provider is asked directly.
    return binding_ ? binding_->theme() : ThemeProvider::of(this)->currentTheme();
}

void KitButtonBase::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    // Set before the hook runs, because overrides read isHovered().
    hovered_ = true;
    onPointerStateChanged();
}

void KitButtonBase::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovered_ = false;
    onPointerStateChanged();
}

void KitButtonBase::bindToTheme() {
    binding_ = bindTheme(this, [this](const ThemeColors&) { onThemeChanged(); });
}

}  // namespace zv
