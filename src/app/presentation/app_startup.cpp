#include "app/presentation/app_startup.h"

#include "app/presentation/my_app.h"
#include "app/presentation/screens/startup_warm_ups.h"
#include "app/windowing/data/services/app_main_window.h"
#include "app/windowing/di/providers/windowing_providers.h"
#include "core/utils/platform_utils.h"
#include "embedder/plugin_host_provider.h"
#include "features/preview_overlay/data/services/imu_preferences_service.h"
#include "features/preview_overlay/presentation/providers/imu_providers.h"
#include "paneward/paneward_method_channel.h"
#include "presentation/theme/theme_provider.h"

namespace zv {

QCoro::Task<> startApplication(ProviderContainer& container, AppMainWindow& window) {
    const bool embedded = PlatformUtils::isElinuxBuild();
    if (embedded) {
        // The embedded window system has no title bar of its own; the window-control plug-in acts
        // on the native window, so it must exist before the controller talks to the plug-in.
        auto& host = container.read(pluginHostProvider);
        if (!host.isLoaded(QStringLiteral("paneward"))) host.loadPlugin(QStringLiteral("paneward"));
        MethodChannelPaneward::setDefaultHost(&host);
        window.setWindowFlag(Qt::FramelessWindowHint, true);
        window.resize(1188, 720);
        window.winId();
    }

    co_await container.read(windowStateNotifierProvider).initialize();

    auto& theme = container.read(themeNotifierProvider);
    co_await theme.initialize();

    auto imuPreferences = container.read(imuPreferencesServiceProvider).initialize();
    co_await std::move(imuPreferences);

    window.setContent(new MyApp(container, theme, embedded, startupWarmUps()));
    if (embedded) window.show();
}

}  // namespace zv
