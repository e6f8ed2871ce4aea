#include "app/presentation/placeholders/app_settings_menu_placeholder.h"

#include <QMenu>
#include <QWidgetAction>

#include "app/services/unhandled_failure_reporter.h"
#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/workspace_layout/presentation/providers/workspace_widget_setup_providers.h"
#include "features/workspace_layout/presentation/widgets/workspace_widget_setup_menu.h"
#include "presentation/theme/theme_provider.h"

namespace zv {

AppSettingsMenuPlaceholder::AppSettingsMenuPlaceholder(ProviderContainer& container, QWidget* parent)
    : QToolButton(parent), container_(container) {
    setObjectName(QStringLiteral("placeholder-settings-menu"));
    setText(QStringLiteral("Settings (placeholder)"));
    setToolTip(QStringLiteral("Placeholder settings menu: colour themes and widget setup"));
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
    connect(menu, &QMenu::aboutToShow, this, [this] { refreshWidgetSetup(); });
    refreshWidgetSetup();
}

void AppSettingsMenuPlaceholder::refreshWidgetSetup() {
    const auto surface = container_.read(currentWorkspaceSurfaceProvider).state();
    if (widgetSetup_ && surface && widgetSetup_->surfaceId() == *surface) return;
    // A menu keeps the widget of an action it shows, so a new surface gets a new action; deleting
    // the old one deletes its entry.
    delete widgetSetupAction_;
    widgetSetupAction_ = nullptr;
    if (!surface) return;
    widgetSetupAction_ = new QWidgetAction(menu());
    widgetSetupAction_->setObjectName(QStringLiteral("placeholder-widget-setup"));
    widgetSetup_ = new WorkspaceWidgetSetupMenu(container_, *surface);
    widgetSetupAction_->setDefaultWidget(widgetSetup_);
    menu()->addAction(widgetSetupAction_);
}

}  // namespace zv
