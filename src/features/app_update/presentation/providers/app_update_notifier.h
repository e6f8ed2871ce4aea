#pragma once

#include <memory>
#include <optional>

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/config/app_version.h"
#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "features/app_update/di/app_update_providers.h"
#include "features/app_update/domain/entities/app_update_entity.h"
#include "features/app_update/domain/entities/app_version_entity.h"

namespace zv {

// The update run state. Nothing in this build changes it: it starts idle and stays idle.
class AppUpdateNotifier : public StateNotifier<AppUpdateEntity> {
public:
    explicit AppUpdateNotifier(DownloadAppUpdateUseCase& download)
        : StateNotifier(AppUpdateEntity{}), download_(download) {}

private:
    [[maybe_unused]] DownloadAppUpdateUseCase& download_;
};

inline const Provider<AppUpdateNotifier> appUpdateProvider{
    [](ProviderContainer& c) {
        return std::make_unique<AppUpdateNotifier>(c.read(downloadAppUpdateUseCaseProvider));
    },
    "appUpdateProvider"};

// A counter whose change would run the version check again; nothing increments it.
class AppVersionRefreshNotifier : public StateNotifier<int> {
public:
    AppVersionRefreshNotifier() : StateNotifier(0) {}
};

inline const Provider<AppVersionRefreshNotifier> appVersionRefreshProvider{
    [](ProviderContainer&) { return std::make_unique<AppVersionRefreshNotifier>(); },
    "appVersionRefreshProvider"};

// The version check's result: loading, then the entity, or none after a failure with the reason in
// the user's words (the failure's own message).
struct RefreshableAppVersionState {
    bool isLoading = true;
    std::optional<AppVersionEntity> value;
    std::optional<QString> errorMessage;

    friend bool operator==(const RefreshableAppVersionState&, const RefreshableAppVersionState&) = default;
};

// Runs the version check when made and again when the refresh counter changes. A result logs the
// comparison line once; a failure logs "Error checking app version" and leaves none.
class RefreshableAppVersionNotifier : public StateNotifier<RefreshableAppVersionState> {
public:
    // Borrows the use case and the counter, which the container ends after this notifier.
    RefreshableAppVersionNotifier(CheckAppVersionUseCase& checkAppVersion, AppVersionRefreshNotifier& refresh,
                                  QString appVersion);

private:
    void check();
    static QCoro::Task<> runCheck(QPointer<RefreshableAppVersionNotifier> self,
                                  CheckAppVersionUseCase* useCase, QString appVersion, quint64 generation);

    CheckAppVersionUseCase& checkAppVersion_;
    QString appVersion_;
    quint64 generation_ = 0;
};

inline const Provider<RefreshableAppVersionNotifier> refreshableAppVersionProvider{
    [](ProviderContainer& c) {
        return std::make_unique<RefreshableAppVersionNotifier>(c.read(checkAppVersionUseCaseProvider),
                                                               c.read(appVersionRefreshProvider),
                                                               c.read(appVersionProvider));
    },
    "refreshableAppVersionProvider"};

// What the About dialog watches: reading it starts the one version check of the run.
class AppUpdateUIStateSource {
public:
    AppUpdateUIStateSource(RefreshableAppVersionNotifier& version, AppUpdateNotifier& update)
        : version_(version), update_(update) {}
    AppUpdateUIState state() const { return {}; }
    const RefreshableAppVersionNotifier& version() const { return version_; }
    const AppUpdateNotifier& update() const { return update_; }

private:
    RefreshableAppVersionNotifier& version_;
    AppUpdateNotifier& update_;
};

inline const Provider<AppUpdateUIStateSource> appUpdateUIStateProvider{
    [](ProviderContainer& c) {
        return std::make_unique<AppUpdateUIStateSource>(c.read(refreshableAppVersionProvider),
                                                        c.read(appUpdateProvider));
    },
    "appUpdateUIStateProvider"};

}  // namespace zv
