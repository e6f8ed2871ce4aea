#pragma once

#include <memory>

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "core/state/watched_instance.h"

namespace zv {

class GmslMarginBatchNotifier;
class GmslMarginCameraHandleResolver;
class GmslMarginDatasource;
class GmslMarginLocalCameraPreparer;
class GmslMarginRepository;
class GmslMarginSessionStore;
class RunGmslMarginBatchUseCase;
class RunGmslMarginUseCase;

// Developer mode as the tool sees it; the application drives it from its switch.
class GmslMarginDeveloperModeNotifier : public StateNotifier<bool> {
public:
    explicit GmslMarginDeveloperModeNotifier(bool enabled = false) : StateNotifier<bool>(enabled) {}
    void setEnabled(bool enabled) { setState(enabled); }
};

// Device paths of the cameras the firmware batch is flashing (queued or running). The tool leaves
// them alone until that batch ends. Empty until the firmware batch fills it.
class GmslMarginFirmwareBatchCamerasNotifier : public StateNotifier<QSet<QString>> {
public:
    GmslMarginFirmwareBatchCamerasNotifier() : StateNotifier<QSet<QString>>(QSet<QString>{}) {}
    void setDevicePaths(QSet<QString> devicePaths) { setState(std::move(devicePaths)); }
};

extern const Provider<GmslMarginDatasource> gmslMarginDatasourceProvider;
extern const Provider<GmslMarginSessionStore> gmslMarginSessionStoreProvider;
extern const Provider<GmslMarginCameraHandleResolver> gmslMarginCameraHandleResolverProvider;
extern const Provider<GmslMarginRepository> gmslMarginRepositoryProvider;
extern const Provider<RunGmslMarginUseCase> runGmslMarginUseCaseProvider;
extern const Provider<RunGmslMarginBatchUseCase> runGmslMarginBatchUseCaseProvider;
extern const Provider<GmslMarginLocalCameraPreparer> gmslMarginLocalCameraPreparerProvider;
extern const Provider<GmslMarginDeveloperModeNotifier> gmslMarginDeveloperModeProvider;
extern const Provider<GmslMarginFirmwareBatchCamerasNotifier> gmslMarginFirmwareBatchCamerasProvider;

// The tool's state holder lives while a screen watches it and, through a keep-alive link, while
// its batch runs. Creating it opens every discovered camera except the main one.
class GmslMarginBatchNotifierHost {
public:
    // Joins the exit clean-up for as long as it lives.
    explicit GmslMarginBatchNotifierHost(ProviderContainer& container);
    ~GmslMarginBatchNotifierHost();

    // The live notifier, made when none lives; it lives while a returned handle does (shared: an
    // auto-dispose handle).
    std::shared_ptr<GmslMarginBatchNotifier> watch();
    bool isAlive() const { return live_.isAlive(); }

private:
    struct Instance;
    std::shared_ptr<Instance> create();
    // At the window's close: the live tool stops following the cameras, and every camera it opened
    // is closed and released (also those a batch is testing, which the interruption before left).
    static QCoro::Task<> releaseForExit(GmslMarginBatchNotifierHost* host);

    ProviderContainer& container_;
    WatchedInstance<Instance> live_;
    // The instance made last, while it lives.
    std::weak_ptr<Instance> latest_;
};

extern const Provider<GmslMarginBatchNotifierHost> gmslMarginBatchNotifierProvider;

}  // namespace zv
