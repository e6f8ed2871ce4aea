/*
 * Joins the main session factory and its exit clean-up in one object that the container creates
 * and disposes. Acquire and release calls pass straight to the inner factory; what the wrapper
 * adds is an entry in the application's clean-up registry, made in the constructor and withdrawn
 * in the destructor under the same key, its own address.
 */
#include "features/main_camera/di/local_camera_main_session_providers.h"

#include <memory>
#include <utility>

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

// The factory with its exit clean-up, registered for as long as it exists.
class RegisteredMainSessionFactory final : public LocalCameraMainSessionFactory {
public:
    explicit RegisteredMainSessionFactory(ProviderContainer& c)
        : factory_(c.read(quorbelDeviceDatasourceProvider),
                   c.read(localCameraStreamPreferenceRepositoryProvider),
                   c.read(localCameraStreamOrchestratorProvider), LocalCameraFormatSelector{}),
          cleanup_(factory_, c.read(localCameraMainSessionStoreProvider),
                   c.read(mainCameraLifecycleGuardProvider), c.read(localCameraStreamOrchestratorProvider)),
          registry_(c.read(appCleanupRegistryProvider)) {
        // The clean-up above was built without a time of its own, so this is its default, 20000
        // ms.
        const int limitMs = cleanup_.timeoutMs();
        registry_.registerCallback([this] { return cleanup_.cleanupMainLocalSession(); }, this,
                                   QStringLiteral("LocalCameraMainSessionFactory"), limitMs);
        devLogInfo(QStringLiteral("Main session clean-up registered"),
                   QStringLiteral("LocalCameraMainSessionFactory"),
                   LogData{{QStringLiteral("timeoutMs"), limitMs}});
    }
    // The destructor body runs before the members are destroyed, so the registry has dropped the
    // callback while cleanup_ and factory_ still exist.
    ~RegisteredMainSessionFactory() override { registry_.unregister(this); }
    // The callback and the registry key both hold this object's address; a copy would have no
    // entry of its own.
    RegisteredMainSessionFactory(const RegisteredMainSessionFactory&) = delete;
    RegisteredMainSessionFactory& operator=(const RegisteredMainSessionFactory&) = delete;

    QCoro::Task<MainLocalCameraSession> acquireMainSession(LocalCameraDescriptor descriptor) override {
        return factory_.acquireMainSession(std::move(descriptor));
    }
    QCoro::Task<> releaseMainSession(LocalCameraSession session,
                                     LocalCameraStreamStopReason reason) override {
        return factory_.releaseMainSession(std::move(session), reason);
    }

private:
    // Must stay declared before cleanup_, which keeps a reference to it: members are built in this
    // order and destroyed in reverse.
    LocalCameraMainSessionFactoryImpl factory_;
    LocalCameraMainSessionCleanup cleanup_;
    AppCleanupRegistry& registry_;
};

}  // namespace

const Provider<LocalCameraMainSessionFactory> localCameraMainSessionFactoryProvider{
    [](ProviderContainer& c) -> std::unique_ptr<LocalCameraMainSessionFactory> {
        return std::make_unique<RegisteredMainSessionFactory>(c);
    },
    "localCameraMainSessionFactoryProvider"};

}  // namespace zv
