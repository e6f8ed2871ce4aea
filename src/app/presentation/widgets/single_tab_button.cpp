/*
 * Draws a tab button whose look comes entirely from one style sheet, rebuilt whenever the selected
 * flag changes. Hover and press colours are part of that sheet, so no mouse events are handled
 * here; colorsFor is the one place that picks the colours.
 */
#include "app/presentation/widgets/single_tab_button.h"

namespace zv {

const QColor TabButtonTheme::orange{0xF5, 0x63, 0x23};
const QColor TabButtonTheme::darkBlue{0x00, 0x3A, 0x66};

TextStyle TabButtonTheme::normalStyle() { return TextStyle{AppTheme::contentStyle.size, 500, darkBlue}; }
TextStyle TabButtonTheme::hoveredStyle() { return TextStyle{AppTheme::contentStyle.size, 500, Qt::white}; }
TextStyle TabButtonTheme::pressedStyle() { return TextStyle{AppTheme::contentStyle.size, 500, Qt::white}; }
TextStyle TabButtonTheme::selectedStyle() { return TextStyle{AppTheme::contentStyle.size, 500, Qt::white}; }

// The pair is background first, then label: an idle unselected button gets white with dark blue,
// every other state orange with white.
std::pair<QColor, QColor> SingleTabButton::colorsFor(bool selected, bool hoveredOrPressed) {
    if (selected || hoveredOrPressed) return {TabButtonTheme::orange, Qt::white};
    return {Qt::white, TabButtonTheme::darkBlue};
}

SingleTabButton::SingleTabButton(TabType tab, bool selected, std::function<void()> onPressed, QWidget* parent)
    : QPushButton(label(tab), parent), tab_(tab), selected_(selected) {
    setObjectName(QStringLiteral("tab-button-") + label(tab));
    setFixedSize(150, 33);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    // The four styles differ only in colour, so one font serves every state.
    setFont(TabButtonTheme::normalStyle().font());
    applyColors();
    connect(this, &QPushButton::clicked, this, [onPressed = std::move(onPressed)] {
        // An empty callback is allowed and makes a click do nothing.
        if (onPressed) onPressed();
    });
}

void SingleTabButton::setSelectedTab(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    applyColors();
}

void SingleTabButton::applyColors() {
    // For a selected button both pairs are equal, so hovering or pressing it changes nothing.
    const auto [idleBg, idleFg] = colorsFor(selected_, false);
    const auto [activeBg, activeFg] = colorsFor(selected_, true);
    setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: %2; border: none; border-radius: 0px;"
                       " padding: 0px; font-weight: 500; }"
                       " QPushButton:hover, QPushButton:pressed { background-color: %3; color: %4; }")
            .arg(idleBg.name(), idleFg.name(), activeBg.name(), activeFg.name()));
}

}  // namespace zv
