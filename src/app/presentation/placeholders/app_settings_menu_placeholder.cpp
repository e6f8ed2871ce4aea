#include "app/presentation/placeholders/app_settings_menu_placeholder.h"

#include <QMenu>

#include "presentation/theme/theme_provider.h"
#include "app/services/unhandled_failure_reporter.h"
#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"

namespace zv {

AppSettingsMenuPlaceholder::AppSettingsMenuPlaceholder(ProviderContainer& container, QWidget* parent)
    : QToolButton(parent) {
    setObjectName(QStringLiteral("placeholder-settings-menu"));
    setText(QStringLiteral("Settings (placeholder)"));
    setToolTip(QStringLiteral("Placeholder settings menu: colour themes only"));
    setPopupMode(QToolButton::InstantPopup);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(40);
    setStyleSheet(
        QStringLiteral("QToolButton { color: white; border: 1px dashed rgba(255,255,255,0.4);"
                       " padding: 0 10px; background: transparent; }"
                       " QToolButton::menu-indicator { image: none; }"));
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("placeholder-settings-menu-popup"));
    auto* themes = menu->addMenu(QStringLiteral("Colour theme"));
    auto* provider = &container.read(themeNotifierProvider);
    for (const auto& theme : PredefinedThemes::allThemes()) {
        auto* action = themes->addAction(theme.name);
        action->setObjectName(QStringLiteral("theme-") + theme.name);
        connect(action, &QAction::triggered, this, [provider, theme] {
            auto change = [](ThemeProvider* p, ThemeColors t) -> QCoro::Task<> {
                try {
                    auto changing = p->changeTheme(std::move(t));
                    co_await std::move(changing);
                } catch (const std::exception& e) {
                    devLogError(QStringLiteral("Error changing theme: ") + errorText(e),
                                QStringLiteral("ThemeSelectorDialog"));
                }
            };
            runReportingFailures(change(provider, theme));
        });
    }
    setMenu(menu);
}

}  // namespace zv
