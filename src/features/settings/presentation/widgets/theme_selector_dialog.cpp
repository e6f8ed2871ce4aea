/*
 * Shows the predefined themes as painted cards and applies the one that is clicked. A card only
 * emits chosen(); the dialog passes its theme to choose(), which starts the change on
 * ThemeProvider and returns without waiting. The dialog stays open meanwhile, and the theme
 * binding of each card repaints it so that the check mark moves to the new current theme. OK pops
 * the dialog's route.
 */
#include "features/settings/presentation/widgets/theme_selector_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/settings/presentation/widgets/settings_dialog_box.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/theme/theme.h"
#include "presentation/theme/theme_provider.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/common/kit_icon.h"

namespace zv {

namespace {

QString themeObjectName(const QString& themeName) {
    // "Dream Purple" -> "dreamPurple".
    const QStringList words = themeName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString out;
    for (int i = 0; i < words.size(); ++i) {
        QString w = words[i].toLower();
        // Only words after the first get a capital, which gives the camel case of the example
        // above.
        if (i > 0 && !w.isEmpty()) w[0] = w[0].toUpper();
        out += w;
    }
    return out;
}

// The theme is taken by value because the coroutine can outlive the caller's reference while it
// waits for the change. Standard exceptions end here in the log, since choose() drops the task and
// nobody else would see them.
QCoro::Task<> changeThemeLogged(ThemeProvider* themes, ThemeColors theme) {
    try {
        auto changing = themes->changeTheme(std::move(theme));
        co_await std::move(changing);
    } catch (const std::exception& e) {
        devLogError(QStringLiteral("Error changing theme: ") + errorText(e),
                    QStringLiteral("ThemeSelectorDialog"));
    }
}

}  // namespace

ThemeCard::ThemeCard(ThemeColors theme, QWidget* parent) : QWidget(parent), theme_(std::move(theme)) {
    setObjectName(QStringLiteral("themeCard_") + themeObjectName(theme_.name));
    setAccessibleName(theme_.name);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    // The card's own colours are fixed; the repaint is for the check mark, which depends on the
    // current theme.
    bindTheme(this, [this](const ThemeColors&) { update(); });
}

// Themes are compared by name alone, so the predefined names have to be distinct for just one card
// to be marked.
bool ThemeCard::isCurrent() const { return ThemeProvider::of(this)->currentTheme().name == theme_.name; }

QString ThemeCard::primaryText(const ThemeColors& theme) {
    const QColor c = theme.primaryColor;
    // Each channel is padded to two hex digits, so red 0 gives "00" and the code keeps its six
    // digits.
    const QString hex = QStringLiteral("%1%2%3")
                            .arg(c.red(), 2, 16, QLatin1Char('0'))
                            .arg(c.green(), 2, 16, QLatin1Char('0'))
                            .arg(c.blue(), 2, 16, QLatin1Char('0'));
    return QStringLiteral("Primary: #") + hex.toUpper();
}

void ThemeCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme_.primaryColor, 2.5));
    p.setBrush(Qt::white);
    // The inset is half the 2.5 pen width, because the stroke is centred on the path and would
    // otherwise be cut off at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(1.25, 1.25, -1.25, -1.25), 8, 8);

    // Centred vertically: in a card 64 high the swatch starts at (64 - 40) / 2 = 12.
    const QRectF swatch(14, (height() - 40) / 2.0, 40, 40);
    p.setPen(QPen(theme_.accentColor, 3.5));
    p.setBrush(theme_.primaryColor);
    p.drawRoundedRect(swatch.adjusted(1.75, 1.75, -1.75, -1.75), 4, 4);
    KitIcon::paintGlyph(p, QRectF(swatch.center().x() - 10, swatch.center().y() - 10, 20, 20),
                        QStringLiteral("palette"), Qt::white);

    const int textLeft = static_cast<int>(swatch.right()) + 16;
    // In a card 363 wide the text starts at 54 + 16 = 70 and gets 363 - 70 - 48 = 245, ending at
    // 315. The check mark starts at 363 - 16 - 26 = 321, so the two don't meet.
    const int textWidth = width() - textLeft - 48;
    p.setFont(AppTheme::headerStyle.font());
    p.setPen(theme_.primaryColor);
    p.drawText(QRect(textLeft, 10, textWidth, 24), Qt::AlignLeft | Qt::AlignVCenter, theme_.name);
    p.setFont(AppTheme::contentStyle.font());
    p.setPen(theme_.secondaryColor);
    p.drawText(QRect(textLeft, 34, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter, primaryText(theme_));
    if (isCurrent()) {
        KitIcon::paintGlyph(p, QRectF(width() - 16 - 26, (height() - 26) / 2.0, 26, 26),
                            QStringLiteral("check_circle"),
                            ThemeProvider::of(this)->currentTheme().accentColor);
    }
}

void ThemeCard::mouseReleaseEvent(QMouseEvent* event) {
    // The position is tested on release, so dragging off the card before letting go cancels the
    // choice.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit chosen();
}

ThemeSelectorDialog::ThemeSelectorDialog(ThemeProvider& themes, QWidget* parent)
    : KitDialogFrame(parent), themes_(themes) {
    setObjectName(QStringLiteral("themeSelectorDialog"));
    setOutline(KitColors::accentOrange, 2);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMarginLeft, kMarginTop + 8, kMarginRight + 8, kMarginBottom);
    column->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("Select Theme"), this);
    title->setObjectName(QStringLiteral("themeSelectorTitle"));
    title->setFont(TextStyle{22, AppTheme::headerStyle.weight, {}}.font());
    column->addWidget(title);
    column->addSpacing(12);
    for (const auto& theme : PredefinedThemes::allThemes()) {
        auto* card = new ThemeCard(theme, this);
        // The theme is captured by value, as the loop's reference is gone by the time a card is
        // clicked.
        connect(card, &ThemeCard::chosen, this, [this, theme] { choose(theme); });
        column->addWidget(card);
    }
    column->addSpacing(16);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* ok = ButtonFactory::createMediumThemedTextButton(
        [this] {
            // The route is looked up on each click, and a route that is already closed is not
            // popped again.
            if (auto* route = NavigatorRoute::of(this); route && route->isOpen())
                route->navigator()->pop(route);
        },
        QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("themeSelectorOkButton"));
    actions->addWidget(ok);
    column->addLayout(actions);
    bindTheme(this, [title](const ThemeColors& t) {
        title->setStyleSheet(
            QStringLiteral("color: %1; background: transparent;").arg(t.primaryColor.name()));
    });
}

QList<ThemeCard*> ThemeSelectorDialog::cards() const { return findChildren<ThemeCard*>(); }

void ThemeSelectorDialog::choose(const ThemeColors& theme) { changeThemeLogged(&themes_, theme); }

QCoro::Task<void> ThemeSelectorDialog::show(QWidget* context) {
    return showSettingsDialogRoute(new ThemeSelectorDialog(*ThemeProvider::of(context)), context,
                                   SettingsDialogOutsidePress::closes);
}

}  // namespace zv
