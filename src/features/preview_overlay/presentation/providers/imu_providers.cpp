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

std::shared_ptr<ImuRepository> createImuRepository(ProviderContainer& c) {
    ProviderContainer* container = &c;
    return std::make_shared<ImuRepositoryImpl>(
        [container] { return container->readShared(quorbelDeviceDatasourceProvider); },
        c.readShared(localCameraMainSessionStoreProvider));
}

std::shared_ptr<GetImuDataUseCase> createGetImuDataUseCase(ProviderContainer& c) {
    return std::make_shared<GetImuDataUseCase>(c.readShared(imuRepositoryProvider));
}

std::shared_ptr<ResetImuUseCase> createResetImuUseCase(ProviderContainer& c) {
    return std::make_shared<ResetImuUseCase>(c.readShared(imuRepositoryProvider));
}

std::shared_ptr<ImuViewerStateNotifier> createImuViewerStateNotifier(ProviderContainer& c) {
    auto notifier = std::make_shared<ImuViewerStateNotifier>(
        c.readShared(getImuDataUseCaseProvider), c.readShared(resetImuUseCaseProvider),
        c.readShared(imuRepositoryProvider), c.readShared(eventBusProvider));
    auto& status = c.read(previewOverlayStreamStatusProvider);
    status.listen(notifier.get(), [n = notifier.get()](const PreviewOverlayStreamStatus&,
                                                       const PreviewOverlayStreamStatus& next) {
        n->handleCameraPreviewLifecycleChanged(next);
    });
    return notifier;
}

std::shared_ptr<ImuPreferencesService> createImuPreferencesService(ProviderContainer& c) {
    ProviderContainer* container = &c;
    return std::make_shared<ImuPreferencesService>(
        [container] { return container->readShared(preferenceStoreProvider); });
}

}  // namespace zv
