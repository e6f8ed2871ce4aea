/*
 * Draws the App Settings button and opens its menu on an overlay that covers the whole window. The
 * button knows the menu only through three callbacks, which it uses to toggle the menu and to pick
 * its own colour. openMenu() creates the overlay and box, fillMenu() fills the box, and
 * placeMenu() puts it under the button, again on each window resize. A chosen entry goes through
 * choose(), which closes the menu and runs the action afterwards. overlay_ decides whether a menu
 * exists and has to be set before the box is filled.
 */
#include "features/settings/presentation/widgets/app_settings_menu.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "features/branding/presentation/widgets/customize_logo_dialog.h"
#include "features/settings/presentation/widgets/about_dialog.h"
#include "features/settings/presentation/widgets/general_settings_dialog.h"
#include "features/settings/presentation/widgets/theme_selector_dialog.h"
#include "features/workspace_layout/presentation/providers/workspace_widget_setup_providers.h"
#include "features/workspace_layout/presentation/widgets/workspace_widget_setup_menu.h"
#include "presentation/theme/theme.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/common/kit_icon.h"
#include "presentation/widgets/common/outside_press_overlay.h"

namespace zv {

namespace {

constexpr int kEntryInset = 12;
constexpr int kEntryGap = 16;
constexpr int kEntryIconSlot = 26;

const ThemeColors& settingsTheme(const QWidget* w) { return ThemeProvider::of(w)->currentTheme(); }

void paintSettingsRow(QPainter& p, const QWidget* w, const QColor& background, const QString& glyph,
                      const QString& svgName, const QString& label) {
    p.fillRect(w->rect(), background);
    p.setRenderHint(QPainter::Antialiasing);
    // The 19-wide SVG images sit in the middle of the 26-wide icon column, so every label of the
    // menu starts at the same x.
    const int iconSize = svgName.isEmpty() ? kEntryIconSlot : 19;
    // A 19-wide image starts at 12 + 3.5 = 15.5 and a 26-wide glyph at 12, so both are centred on
    // x = 25.
    const QRectF icon(kEntryInset + (kEntryIconSlot - iconSize) / 2.0, (w->height() - iconSize) / 2.0,
                      iconSize, iconSize);
    if (svgName.isEmpty()) {
        KitIcon::paintGlyph(p, icon, glyph, Qt::white);
    } else {
        KitIcon::paintSvg(p, icon, svgName, Qt::white);
    }
    p.setFont(AppTheme::contentWhite.font());
    p.setPen(AppTheme::contentWhite.color);
    const int left = kEntryInset + kEntryIconSlot + kEntryGap;
    const QRect text(left, 0, w->width() - left - kEntryInset, w->height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(label, Qt::ElideRight, text.width()));
}

}  // namespace

AppSettingsMenuEntry::AppSettingsMenuEntry(const QString& label, const QString& glyph, const QString& svgName,
                                           std::function<void()> onChosen, QWidget* parent)
    : QWidget(parent), label_(label), glyph_(glyph), svgName_(svgName), onChosen_(std::move(onChosen)) {
    setFixedSize(AppSettingsMenu::kWidth, AppSettingsMenu::kHeight);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
}

QColor AppSettingsMenuEntry::backgroundColor() const {
    const ThemeColors& t = settingsTheme(this);
    // Pressed wins over hovered, as the pointer is normally over the row while it is pressed.
    return pressed_ ? t.accentDarkColor : hovered_ ? t.accentColor : t.secondaryColor;
}

void AppSettingsMenuEntry::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintSettingsRow(p, this, backgroundColor(), glyph_, svgName_, label_);
}

void AppSettingsMenuEntry::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void AppSettingsMenuEntry::leaveEvent(QEvent*) {
    hovered_ = false;
    // Dropping the press as well means a release arriving after this chooses nothing.
    pressed_ = false;
    update();
}

void AppSettingsMenuEntry::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    update();
}

void AppSettingsMenuEntry::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    update();
    // Runs last because the callback closes the menu this entry belongs to; a release outside the
    // row cancels the choice.
    if (rect().contains(event->position().toPoint()) && onChosen_) onChosen_();
}

AppSettingsButton::AppSettingsButton(AppSettingsMenuController controller, QWidget* parent)
    : QWidget(parent), controller_(std::move(controller)) {
    setObjectName(QStringLiteral("appSettingsButton"));
    setFixedSize(AppSettingsMenu::kWidth, AppSettingsMenu::kHeight);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("App Settings"));
    // The colours are looked up at paint time, so a theme change needs only a repaint.
    bindTheme(this, [this](const ThemeColors&) { update(); });
}

QColor AppSettingsButton::backgroundColor() const {
    const ThemeColors& t = settingsTheme(this);
    const bool open = controller_.isOpen && controller_.isOpen();
    return hovered_ || open ? t.accentColor : t.secondaryColor;
}

void AppSettingsButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), backgroundColor());
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF icon(kEntryInset, (height() - 26) / 2.0, 26, 26);
    KitIcon::paintSvg(p, icon, QStringLiteral("app_settings"), Qt::white);
    p.setFont(AppTheme::contentWhite.font());
    p.setPen(AppTheme::contentWhite.color);
    const int left = static_cast<int>(icon.right()) + kEntryGap;
    p.drawText(QRect(left, 0, width() - left - kEntryInset, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("App Settings"));
}

void AppSettingsButton::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void AppSettingsButton::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

void AppSettingsButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    const bool open = controller_.isOpen && controller_.isOpen();
    if (open && controller_.close) {
        controller_.close();
    } else if (!open && controller_.open) {
        controller_.open();
    }
    update();
}

AppSettingsMenu::AppSettingsMenu(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
    setObjectName(QStringLiteral("appSettingsMenuAnchor"));
    setFixedSize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    AppSettingsMenuController controller;
    controller.open = [this] { openMenu(); };
    controller.close = [this] { closeMenu(); };
    controller.isOpen = [this] { return isMenuOpen(); };
    button_ = new AppSettingsButton(std::move(controller), this);
    layout->addWidget(button_);
    // The entries follow the selected tab, also while the menu is open.
    auto& surface = container_.read(currentWorkspaceSurfaceProvider);
    connect(&surface, &NotifierBase::changed, this, [this] {
        if (isMenuOpen()) fillMenu();
    });
}

// The overlay is a child of the window rather than of this widget, so it would otherwise remain,
// holding a callback into a destroyed menu.
AppSettingsMenu::~AppSettingsMenu() { delete overlay_.data(); }

QWidget* AppSettingsMenu::menuBox() const {
    return overlay_ ? static_cast<OutsidePressOverlay*>(overlay_.data())->box : nullptr;
}

// Lists the widgets in layout order, including the workspace setup menu when there is one; empty
// while the menu is closed.
QList<QWidget*> AppSettingsMenu::entries() const {
    QList<QWidget*> out;
    QWidget* box = menuBox();
    if (!box) return out;
    for (int i = 0; i < box->layout()->count(); ++i) {
        if (QWidget* w = box->layout()->itemAt(i)->widget()) out << w;
    }
    return out;
}

void AppSettingsMenu::openMenu() {
    if (overlay_) return;
    QWidget* win = window();
    if (!win || win == this) return;
    auto* overlay =
        new OutsidePressOverlay(win, QStringLiteral("appSettingsMenuOverlay"), [this] { closeMenu(); });
    overlay_ = overlay;
    auto* box = new QWidget(overlay);
    box->setObjectName(QStringLiteral("appSettingsMenu"));
    box->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    // Ties the box to the layout's size hint, so it follows when fillMenu() changes the entries.
    column->setSizeConstraint(QLayout::SetFixedSize);
    // Has to come before fillMenu(), which finds the box through menuBox() and returns if it is
    // null.
    overlay->box = box;
    bindTheme(box, [box](const ThemeColors& t) {
        box->setStyleSheet(QStringLiteral("#appSettingsMenu { background: %1; border: 1px solid %2; }")
                               .arg(t.secondaryColor.name(), t.accentColor.name()));
    });
    fillMenu();
    // Lets eventFilter() see the window's resizes while the menu is open; closeMenu() takes it off
    // again.
    win->installEventFilter(this);
    overlay->show();
    overlay->raise();
    placeMenu();
    button_->update();
}

void AppSettingsMenu::closeMenu() {
    if (!overlay_) return;
    overlay_->parentWidget()->removeEventFilter(this);
    overlay_->hide();
    // Deletion waits for the event loop because the call may come from an entry inside the
    // overlay, still in its release handler. Clearing overlay_ at once makes the menu count as
    // closed meanwhile, and openMenu() can build a new one.
    overlay_->deleteLater();
    overlay_.clear();
    button_->update();
}

void AppSettingsMenu::fillMenu() {
    QWidget* box = menuBox();
    if (!box) return;
    auto* column = box->layout();
    // takeAt() hands over the item without its widget, so both are deleted; it returns null once
    // the layout is empty.
    while (auto* item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Each action is wrapped in choose(), so every entry made here closes the menu before its
    // dialog opens.
    auto add = [&](const QString& name, const QString& label, const QString& glyph, const QString& svg,
                   std::function<void()> action) {
        auto* entry = new AppSettingsMenuEntry(
            label, glyph, svg, [this, action] { choose(action); }, box);
        entry->setObjectName(QStringLiteral("appSettingsEntry_") + name);
        column->addWidget(entry);
    };
    ProviderContainer* container = &container_;
    // Actions run after the menu has closed, by which time this widget may be gone; the pointer is
    // then null and no dialog opens.
    QPointer<QWidget> context(this);
    add(QStringLiteral("general"), QStringLiteral("General"), QStringLiteral("tune"), QString(),
        [container, context] {
            if (context) GeneralSettingsDialog::show(*container, context);
        });
    // The state is empty when there is no current surface; the setup menu is then left out and
    // Color Theme follows General directly.
    if (const auto surface = container_.read(currentWorkspaceSurfaceProvider).state()) {
        column->addWidget(new WorkspaceWidgetSetupMenu(container_, *surface, box));
    }
    add(QStringLiteral("colorTheme"), QStringLiteral("Color Theme"), QString(), QStringLiteral("color_theme"),
        [context] {
            if (context) ThemeSelectorDialog::show(context);
        });
    add(QStringLiteral("customizeLogo"), QStringLiteral("Customize Logo"), QStringLiteral("watermark"),
        QString(), [container, context] {
            if (context) CustomizeLogoDialog::show(*container, context);
        });
    add(QStringLiteral("about"), QStringLiteral("About"), QStringLiteral("info"), QString(),
        [container, context] {
            if (context) AboutDialog::show(*container, context);
        });
    box->adjustSize();
    placeMenu();
}

void AppSettingsMenu::placeMenu() {
    QWidget* box = menuBox();
    if (!box) return;
    QWidget* win = overlay_->parentWidget();
    overlay_->setGeometry(win->rect());
    // Under the button, kept inside the window.
    QPoint at = mapTo(win, QPoint(0, height()));
    // In a window 800 wide, a box 250 wide under a button at x = 600 moves to 550. The inner max
    // keeps the upper bound from falling below 0 when the box is wider than the window, which
    // std::clamp does not allow.
    at.setX(std::clamp(at.x(), 0, std::max(0, win->width() - box->width())));
    box->move(at);
}

bool AppSettingsMenu::eventFilter(QObject* watched, QEvent* event) {
    if (overlay_ && watched == overlay_->parentWidget() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        placeMenu();
    }
    return QWidget::eventFilter(watched, event);
}

// The action lives in the entry's callback, which survives closeMenu() because the overlay is
// deleted later; the timer then holds its own copy. With this widget as its context, the timer's
// call is dropped if the menu is destroyed first.
void AppSettingsMenu::choose(const std::function<void()>& action) {
    closeMenu();
    // After the release that chose it, so the dialog does not see that event.
    QTimer::singleShot(0, this, action);
}

}  // namespace zv
