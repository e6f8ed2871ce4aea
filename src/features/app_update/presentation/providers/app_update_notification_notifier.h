#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "core/preferences/preference_providers.h"
#include "core/state/state_notifier.h"

namespace zv {

struct AppUpdateNotificationState {
    bool shouldShowNotification = true;
    bool isInitialized = false;
    bool isLoading = false;

    friend bool operator==(const AppUpdateNotificationState&, const AppUpdateNotificationState&) = default;
};

// Whether to tell about a newer version at start-up: the preference "show_app_update_notification"
// (absent reads as true), loaded right after the notifier is made. Nothing writes it.
class AppUpdateNotificationNotifier : public StateNotifier<AppUpdateNotificationState> {
public:
    static constexpr const char* kPreferenceKey = "show_app_update_notification";
    static inline const QString kTag = QStringLiteral("AppUpdateNotificationProvider");

    // Borrows the store, which the container ends after this notifier. The setting loads on the
    // event loop, after whatever made the notifier.
    explicit AppUpdateNotificationNotifier(PreferenceStore& preferences);

    // True once loading ended, whether it read the setting or failed.
    bool isSettled() const { return settled_; }
    // Completes once settled; false when the notifier went away first.
    static QCoro::Task<bool> whenSettled(QPointer<AppUpdateNotificationNotifier> self);

private:
    void initialize();
    void loadSetting();

    PreferenceStore& preferences_;
    bool settled_ = false;
};

inline const Provider<AppUpdateNotificationNotifier> appUpdateNotificationProvider{
    [](ProviderContainer& c) {
        return std::make_unique<AppUpdateNotificationNotifier>(c.read(preferenceStoreProvider));
    },
    "appUpdateNotificationProvider"};

}  // namespace zv
