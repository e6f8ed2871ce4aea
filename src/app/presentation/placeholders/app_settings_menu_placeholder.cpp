/*
 * A tool button that opens a popup menu with a caption, one row per predefined theme and, when the
 * current tab has a surface, a widget setup entry above them. Each row paints itself and turns a
 * press and release into chosen(), which closes the menu and starts the theme change as a
 * coroutine. The setup entry depends on the current surface, so it is checked before the menu is
 * measured and again when it is about to show. The time of the last closing is kept so that one
 * press cannot close the menu and open it again.
 */
#include "app/presentation/placeholders/app_settings_menu_placeholder.h"

#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWidgetAction>

#include "app/services/unhandled_failure_reporter.h"
#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/workspace_layout/presentation/providers/workspace_widget_setup_providers.h"
#include "features/workspace_layout/presentation/widgets/workspace_widget_setup_menu.h"
#include "presentation/theme/theme.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/common/kit_icon.h"

namespace zv {

namespace {

constexpr int kRowWidth = 230;
constexpr int kRowHeight = 40;

// The theme is taken by value so that it lives in the coroutine while the change is awaited. A
// std::exception is logged here; anything else leaves through the task to runReportingFailures.
QCoro::Task<> changeTheme(ThemeProvider* provider, ThemeColors theme) {
    try {
        auto changing = provider->changeTheme(std::move(theme));
        co_await std::move(changing);
    } catch (const std::exception& e) {
        devLogError(QStringLiteral("Error changing theme: ") + errorText(e),
                    QStringLiteral("ThemeSelectorDialog"));
    }
}

// The menu's own rows draw themselves; the menu gives them the theme's background and outline.
void styleMenu(QMenu* menu, const ThemeColors& colors) {
    menu->setStyleSheet(
        QStringLiteral("QMenu { background: %1; border: 1px solid %2; padding: 0; }"
                       "QMenu::separator { height: 1px; background: %3; margin: 0; }")
            .arg(colors.primaryColor.name(), colors.accentColor.name(), colors.secondaryColor.name()));
}

}  // namespace

ThemeMenuRow::ThemeMenuRow(ThemeColors theme, QWidget* parent) : QWidget(parent), theme_(std::move(theme)) {
    setObjectName(QStringLiteral("theme-") + theme_.name);
    setFixedSize(kRowWidth, kRowHeight);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(theme_.name);
    // Being the current theme is a fact of the provider and not of the row, so the callback renews
    // both the description and the painting.
    bindTheme(this, [this](const ThemeColors&) {
        setAccessibleDescription(isCurrent() ? QStringLiteral("current theme") : QString());
        update();
    });
}

// Themes are matched by name, so two themes with the same name would both be marked as current.
bool ThemeMenuRow::isCurrent() const { return ThemeProvider::of(this)->currentTheme().name == theme_.name; }

void ThemeMenuRow::paintEvent(QPaintEvent*) {
    const auto colors = WorkspaceMenuColors::from(ThemeProvider::of(this)->currentTheme());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Pressed wins over hovered, since both flags are set while the button is held down on the
    // row.
    p.fillRect(rect(), pressed_ ? colors.pressed : hovered_ ? colors.hovered : colors.normal);
    // The swatch: the theme's own colour framed in its accent.
    const QRectF swatch(12 + 2, (height() - 22) / 2.0, 22, 22);
    p.setPen(QPen(theme_.accentColor, 2.5));
    p.setBrush(theme_.primaryColor);
    p.drawRoundedRect(swatch, 4, 4);
    p.setFont(AppTheme::contentWhite.font());
    p.setPen(AppTheme::contentWhite.color);
    const int textLeft = static_cast<int>(swatch.right()) + 14;
    // In the 230 pixel row the swatch spans x 14 to 36, the text starts at 50 and is 140 wide,
    // ending at 190, and the check mark spans 196 to 218.
    const QRect text(textLeft, 0, width() - textLeft - 40, height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(theme_.name, Qt::ElideRight, text.width()));
    if (isCurrent()) {
        KitIcon::paintGlyph(p, QRectF(width() - 12 - 22, (height() - 22) / 2.0, 22, 22),
                            QStringLiteral("check"), Qt::white);
    }
}

void ThemeMenuRow::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

// Clearing pressed_ as well means that a release arriving after the pointer has left emits
// nothing.
void ThemeMenuRow::leaveEvent(QEvent*) {
    hovered_ = false;
    pressed_ = false;
    update();
}

void ThemeMenuRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    update();
}

// A choice needs a left press on this row and a release inside it; releasing elsewhere cancels.
// The pressed state is cleared before the signal goes out, because the receiver closes the menu.
void ThemeMenuRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    update();
    if (rect().contains(event->position().toPoint())) emit chosen();
}

AppSettingsMenuPlaceholder::AppSettingsMenuPlaceholder(ProviderContainer& container, QWidget* parent)
    : QToolButton(parent), container_(container) {
    setObjectName(QStringLiteral("placeholder-settings-menu"));
    setText(QStringLiteral("Settings (placeholder)"));
    setToolTip(QStringLiteral("Placeholder settings menu: colour themes and widget setup"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(40);
    setStyleSheet(
        QStringLiteral("QToolButton { color: white; border: 1px dashed rgba(255,255,255,0.4);"
                       " padding: 0 10px; background: transparent; }"));
    auto* menu = menu_ = new QMenu(this);
    menu->setObjectName(QStringLiteral("placeholder-settings-menu-popup"));
    auto* caption = new QLabel(QStringLiteral("Color Theme"));
    caption->setObjectName(QStringLiteral("placeholder-theme-caption"));
    caption->setFixedSize(kRowWidth, 32);
    caption->setContentsMargins(12, 0, 12, 0);
    caption->setFont(TextStyle{13, 600, {}}.font());
    caption->setStyleSheet(QStringLiteral("color: #B5CCD8; background: transparent;"));
    auto* captionAction = new QWidgetAction(menu);
    // The action takes ownership of its default widget, so the caption, and each theme row below,
    // is created without a parent.
    captionAction->setDefaultWidget(caption);
    // Disabled so that the caption cannot be chosen like an entry.
    captionAction->setEnabled(false);
    menu->addAction(captionAction);
    // Remembered as the place before which refreshWidgetSetup() inserts its entry.
    themesStart_ = captionAction;
    auto* provider = &container.read(themeNotifierProvider);
    for (const auto& theme : PredefinedThemes::allThemes()) {
        auto* row = new ThemeMenuRow(theme);
        auto* action = new QWidgetAction(menu);
        action->setObjectName(QStringLiteral("theme-") + theme.name);
        action->setDefaultWidget(row);
        menu->addAction(action);
        // The row handles the click itself and the action is not triggered, so the menu has to be
        // closed here. The theme is copied into the lambda, which outlives the loop variable.
        connect(row, &ThemeMenuRow::chosen, this, [provider, theme, menu] {
            menu->close();
            runReportingFailures(changeTheme(provider, theme));
        });
    }
    bindTheme(menu, [menu](const ThemeColors& colors) { styleMenu(menu, colors); });
    // Opened under the button, right-aligned with it so that it stays in the window.
    // A press on the button while the menu is open closes the menu first; the window system may
    // hand that press on to the button, which must not open the menu again at once.
    connect(menu, &QMenu::aboutToHide, this, [this] { menuClosedAt_.start(); });
    connect(this, &QToolButton::clicked, this, [this, menu] {
        if (menu->isVisible()) {
            menu->close();
            return;
        }
        // If the menu closed 80 ms ago, the click is taken as the one that closed it and is
        // ignored; after 300 ms it opens the menu. The timer is invalid until the first closing,
        // so the first click passes.
        if (menuClosedAt_.isValid() && menuClosedAt_.elapsed() < 250) return;
        // Must come before sizeHint(), because adding or removing the entry changes the size used
        // for the position.
        refreshWidgetSetup();
        const QSize size = menu->sizeHint();
        // With a button 180 wide and a menu 230 wide, x is -50, which puts both right edges in
        // line.
        menu->popup(mapToGlobal(QPoint(width() - size.width(), height())));
    });
    // Covers a menu opened by other means than the button. After a click that already refreshed
    // it, an unchanged surface returns early.
    connect(menu, &QMenu::aboutToShow, this, [this] { refreshWidgetSetup(); });
    refreshWidgetSetup();
}

// Searches the menu's child widgets, so no second list of rows has to be kept in step.
QList<ThemeMenuRow*> AppSettingsMenuPlaceholder::themeRows() const {
    return menu_->findChildren<ThemeMenuRow*>();
}

// Keeps the entry while the surface stays the same. Otherwise it removes the old action and builds
// a new one, if there is a surface at all.
void AppSettingsMenuPlaceholder::refreshWidgetSetup() {
    const auto surface = container_.read(currentWorkspaceSurfaceProvider).state();
    if (widgetSetup_ && surface && widgetSetup_->surfaceId() == *surface) return;
    // A menu keeps the widget of an action it shows, so a new surface gets a new action; deleting
    // the old one deletes its entry.
    delete widgetSetupAction_;
    widgetSetupAction_ = nullptr;
    // Without a surface the menu has no setup entry, and widgetSetupEntry() returns null because
    // its QPointer was cleared when the entry was deleted.
    if (!surface) return;
    widgetSetupAction_ = new QWidgetAction(menu_);
    widgetSetupAction_->setObjectName(QStringLiteral("placeholder-widget-setup"));
    widgetSetup_ = new WorkspaceWidgetSetupMenu(container_, *surface);
    widgetSetupAction_->setDefaultWidget(widgetSetup_);
    // Above the themes, as the settings menu orders its entries.
    menu_->insertAction(themesStart_, widgetSetupAction_);
}

}  // namespace zv
