/*
 * Wires the IMU feature together: the repository feeds two use cases, and these, the repository
 * and the event bus feed the viewer's notifier. Dependencies are read from the container inside
 * the factories, so reading the viewer provider pulls in what it needs. The SDK gateway and the
 * preference store are reached through callbacks instead, which puts off obtaining them until they
 * are used.
 */
#include "features/preview_overlay/presentation/providers/imu_providers.h"

#include "core/di/core_providers.h"
#include "core/events/event_bus.h"
#include "core/preferences/preference_providers.h"
#include "features/local_camera/di/local_camera_main_session_store_provider.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/preview_overlay/data/repositories/imu_repository_impl.h"
#include "features/preview_overlay/data/services/imu_preferences_service.h"
#include "features/preview_overlay/domain/usecases/imu_usecases.h"
#include "features/preview_overlay/presentation/providers/imu_viewer_state_notifier.h"
#include "features/preview_overlay/presentation/providers/preview_overlay_stream_status.h"

namespace zv {

namespace {

std::unique_ptr<ImuRepository> createImuRepository(ProviderContainer& c) {
    ProviderContainer* container = &c;
    // The two arguments differ in timing: the device source is looked up whenever the repository
    // calls the lambda, the session store right here. The captured container pointer must stay
    // valid as long as the repository.
    return std::make_unique<ImuRepositoryImpl>(
        [container]() -> QuorbelDeviceDatasource& {
            return container->read(quorbelDeviceDatasourceProvider);
        },
        c.read(localCameraMainSessionStoreProvider));
}

std::unique_ptr<ImuViewerStateNotifier> createImuViewerStateNotifier(ProviderContainer& c) {
    auto notifier = std::make_unique<ImuViewerStateNotifier>(
        c.read(getImuDataUseCaseProvider), c.read(resetImuUseCaseProvider), c.read(imuRepositoryProvider),
        c.read(eventBusProvider));
    auto& status = c.read(previewOverlayStreamStatusProvider);
    // The callback holds a raw pointer, which stays good when the unique_ptr is returned, since
    // only ownership moves and not the object. The notifier is also passed as the listener's
    // context. The previous status is ignored; the notifier gets just the new one.
    status.listen(notifier.get(), [n = notifier.get()](const PreviewOverlayStreamStatus&,
                                                       const PreviewOverlayStreamStatus& next) {
        n->handleCameraPreviewLifecycleChanged(next);
    });
    return notifier;
}

std::unique_ptr<ImuPreferencesService> createImuPreferencesService(ProviderContainer& c) {
    ProviderContainer* container = &c;
    // A store that cannot be had throws inside initialize(), which logs it, so creating the
    // service does not depend on the store.
    return std::make_unique<ImuPreferencesService>(
        [container]() -> PreferenceStore& { return container->read(preferenceStoreProvider); });
}

}  // namespace

// These constants have external linkage only because the header declares them extern; without that
// include, const would make each one private to this translation unit.
const Provider<ImuRepository> imuRepositoryProvider{createImuRepository, "imuRepositoryProvider"};
// The use case keeps a reference to the repository read here, so the container must keep the
// repository alive for as long as the use case is in use.
const Provider<GetImuDataUseCase> getImuDataUseCaseProvider{
    [](ProviderContainer& c) { return std::make_unique<GetImuDataUseCase>(c.read(imuRepositoryProvider)); },
    "getImuDataUseCaseProvider"};
const Provider<ResetImuUseCase> resetImuUseCaseProvider{
    [](ProviderContainer& c) { return std::make_unique<ResetImuUseCase>(c.read(imuRepositoryProvider)); },
    "resetImuUseCaseProvider"};
const Provider<ImuViewerStateNotifier> imuViewerStateProvider{createImuViewerStateNotifier,
                                                              "imuViewerStateProvider"};
const Provider<ImuPreferencesService> imuPreferencesServiceProvider{createImuPreferencesService,
                                                                    "imuPreferencesServiceProvider"};

}  // namespace zv
