/*
 * Builds two title bars of the same height from a stretching drag area and a group of window
 * buttons. The home bar puts the settings menu between them and colours itself from the theme; the
 * dialog bar runs its buttons in dialog mode.
 */
#include "app/windowing/presentation/widgets/custom_title_bar.h"

#include <QHBoxLayout>

#include "app/windowing/presentation/widgets/draggable_area.h"
#include "app/windowing/presentation/widgets/window_control_buttons.h"
#include "features/settings/presentation/widgets/app_settings_menu.h"
#include "presentation/theme/theme_provider.h"

namespace zv {

CustomTitleBar::CustomTitleBar(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("custom-title-bar"));
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Stretch 1 hands the spare width to the drag area, which keeps what follows at the right end.
    row->addWidget(new DraggableArea(container, this), 1);
    row->addWidget(new AppSettingsMenu(container, this));
    buttons_ = new WindowControlButtons(container, false, this);
    row->addWidget(buttons_);
    // A QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground, true);
    bindTheme(this, [this](const ThemeColors& t) {
        const QColor c = t.titleBarColor();
        // The id selector keeps the colour off the child widgets.
        setStyleSheet(QStringLiteral("#custom-title-bar { background-color: rgba(%1, %2, %3, %4); }")
                          .arg(c.red())
                          .arg(c.green())
                          .arg(c.blue())
                          .arg(c.alphaF()));
    });
}

DialogTitleBar::DialogTitleBar(ProviderContainer& container, bool trailingSpacer, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("dialog-title-bar"));
    setFixedHeight(CustomTitleBar::kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new DraggableArea(container, this), 1);
    buttons_ = new WindowControlButtons(container, true, this);
    row->addWidget(buttons_);
    // With the spacer, the buttons in an 800 wide bar end at 750.
    if (trailingSpacer) row->addSpacing(50);
}

}  // namespace zv
