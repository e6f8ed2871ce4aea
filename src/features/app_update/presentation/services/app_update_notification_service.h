#pragma once

#include <functional>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"

class QWidget;

namespace zv {

// The start-up update notice. On Linux it tells nothing: it logs that it skipped and completes.
class AppUpdateNotificationService {
public:
    static inline const QString kTag = QStringLiteral("AppUpdateNotificationService");

    static QCoro::Task<> showAtStartupIfNeeded(QWidget* context, ProviderContainer& container);
};

// The start-up notice function the listener awaits; tests put another in its place.
using AppUpdateStartupNotificationLauncher =
    std::function<QCoro::Task<>(QWidget* context, ProviderContainer&)>;

inline const Provider<AppUpdateStartupNotificationLauncher> appUpdateStartupNotificationLauncherProvider{
    [](ProviderContainer&) {
        return std::make_unique<AppUpdateStartupNotificationLauncher>(
            &AppUpdateNotificationService::showAtStartupIfNeeded);
    },
    "appUpdateStartupNotificationLauncherProvider"};

// How long after the first frame the notice step runs.
inline const Provider<const int> appUpdateStartupDelayProvider{
    [](ProviderContainer&) { return std::make_unique<const int>(1500); }, "appUpdateStartupDelayProvider"};

}  // namespace zv
