#include "features/main_camera/di/local_camera_main_session_providers.h"

#include <memory>

#include "core/lifecycle/app_cleanup_registry.h"
#include "core/utils/app_logger.h"
#include "features/local_camera/data/services/local_camera_main_session_factory_impl.h"
#include "features/local_camera/di/local_camera_stream_preference_providers.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/di/streaming_providers.h"
#include "features/main_camera/data/services/local_camera_main_session_cleanup.h"
#include "features/main_camera/di/main_camera_lifecycle_providers.h"

namespace zv {

namespace {

// Keeps the factory and its exit clean-up together; the registration ends with it.
struct MainSessionFactoryRegistration {
    std::shared_ptr<LocalCameraMainSessionFactoryImpl> factory;
    std::shared_ptr<LocalCameraMainSessionCleanup> cleanup;
    std::shared_ptr<AppCleanupRegistry> registry;
    // The private owner token of the registration.
    const int ownerToken = 0;

    ~MainSessionFactoryRegistration() { registry->unregister(&ownerToken); }
};

}  // namespace

const Provider<LocalCameraMainSessionFactory> localCameraMainSessionFactoryProvider{
    [](ProviderContainer& c) -> std::shared_ptr<LocalCameraMainSessionFactory> {
        auto orchestrator = c.readShared(localCameraStreamOrchestratorProvider);
        auto factory = std::make_shared<LocalCameraMainSessionFactoryImpl>(
            c.readShared(quorbelDeviceDatasourceProvider),
            c.readShared(localCameraStreamPreferenceRepositoryProvider), orchestrator,
            LocalCameraFormatSelector{});
        auto registration = std::make_shared<MainSessionFactoryRegistration>();
        registration->factory = factory;
        registration->cleanup = std::make_shared<LocalCameraMainSessionCleanup>(
            factory, c.readShared(localCameraMainSessionStoreProvider),
            c.readShared(mainCameraLifecycleGuardProvider), orchestrator);
        registration->registry = c.readShared(appCleanupRegistryProvider);
        const int limitMs = registration->cleanup->timeoutMs();
        registration->registry->registerCallback(
            [cleanup = registration->cleanup] { return cleanup->cleanupMainLocalSession(); },
            &registration->ownerToken, QStringLiteral("LocalCameraMainSessionFactory"), limitMs);
        devLogInfo(QStringLiteral("Main session clean-up registered"),
                   QStringLiteral("LocalCameraMainSessionFactory"),
                   LogData{{QStringLiteral("timeoutMs"), limitMs}});
        return std::shared_ptr<LocalCameraMainSessionFactory>(registration, factory.get());
    },
    "localCameraMainSessionFactoryProvider"};

}  // namespace zv
