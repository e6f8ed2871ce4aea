#include "features/multi_firmwares_update/di/multi_firmware_providers.h"

#include "core/lifecycle/app_cleanup_registry.h"
#include "features/firmware_management/data/repositories/firmware_repository_impl.h"
#include "features/firmware_management/di/firmware_providers.h"
#include "features/firmware_management/domain/services/firmware_download_path_resolver.h"
#include "features/firmware_management/domain/services/firmware_update_file_resolver.h"
#include "features/firmware_management/domain/usecases/firmware_update_usecases.h"
#include "features/firmware_management/domain/usecases/firmware_usecases.h"
#include "features/local_camera/di/local_camera_main_session_store_provider.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/di/streaming_providers.h"
#include "features/multi_firmwares_update/data/services/multi_firmware_local_camera_preparer.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_session_store.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_update_planner.h"
#include "features/multi_firmwares_update/domain/usecases/prepare_multi_firmware_camera_usecase.h"
#include "features/multi_firmwares_update/domain/usecases/run_multi_firmware_update_batch_usecase.h"
#include "features/multi_firmwares_update/presentation/providers/multi_firmwares_update_providers.h"

namespace zv {

const Provider<MultiFirmwareSessionStore> multiFirmwareSessionStoreProvider{
    [](ProviderContainer&) { return std::make_shared<MultiFirmwareSessionStore>(); },
    "multiFirmwareSessionStoreProvider"};

namespace {

// How long the window's close waits for the batch's cameras to be closed and released.
constexpr int kMultiFwCloseLimitMs = 3000;

// The screen lets its cameras go when its widgets go, which at the window's close is after the
// event loop ended: the close path releases them itself. A camera that is flashing is left to its
// batch.
QCoro::Task<> releaseIdleMultiFwCameras(
    std::weak_ptr<MultiFirmwareLocalCameraPreparer> weakPreparer,
    std::weak_ptr<const MultiFirmwareSessionStore> weakStore,
    std::weak_ptr<const MultiFirmwareFlashingCamerasNotifier> weakFlashing) {
    const auto store = weakStore.lock();
    if (!store) co_return;
    const auto flashing = weakFlashing.lock();
    const QSet<QString> busy = flashing ? flashing->state() : QSet<QString>{};
    if (const auto preparer = weakPreparer.lock()) {
        // A camera still being opened would otherwise be opened, and stored, after the exit.
        auto cut = preparer->cutPreparations(busy);
        co_await std::move(cut);
    }
    for (const MultiFirmwareSessionBundle& bundle : store->preparedRows()) {
        if (busy.contains(bundle.devicePath())) continue;
        const auto preparer = weakPreparer.lock();
        if (!preparer) co_return;
        auto releasing = preparer->releaseDevicePath(bundle.devicePath());
        co_await std::move(releasing);
    }
}

// Keeps the preparer and its exit clean-up together; the registration ends with it.
struct MultiFwPreparerRegistration {
    std::shared_ptr<MultiFirmwareLocalCameraPreparer> preparer;
    std::shared_ptr<AppCleanupRegistry> registry;
    const int ownerToken = 0;

    ~MultiFwPreparerRegistration() { registry->unregister(&ownerToken); }
};

}  // namespace

const Provider<MultiFirmwareLocalCameraPreparer> multiFirmwareLocalCameraPreparerProvider{
    [](ProviderContainer& c) -> std::shared_ptr<MultiFirmwareLocalCameraPreparer> {
        auto store = c.readShared(multiFirmwareSessionStoreProvider);
        auto registration = std::make_shared<MultiFwPreparerRegistration>();
        registration->preparer = std::make_shared<MultiFirmwareLocalCameraPreparer>(
            c.read(quorbelDeviceDatasourceProvider), *store);
        registration->registry = c.readShared(appCleanupRegistryProvider);
        std::weak_ptr<MultiFirmwareLocalCameraPreparer> preparer = registration->preparer;
        std::weak_ptr<const MultiFirmwareSessionStore> weakStore = store;
        std::weak_ptr<const MultiFirmwareFlashingCamerasNotifier> flashing =
            c.readShared(multiFirmwareFlashingCamerasProvider);
        registration->registry->registerCallback(
            [preparer, weakStore, flashing] {
                return releaseIdleMultiFwCameras(preparer, weakStore, flashing);
            },
            &registration->ownerToken, QStringLiteral("MultiFirmwareLocalCameraPreparer"),
            kMultiFwCloseLimitMs);
        return std::shared_ptr<MultiFirmwareLocalCameraPreparer>(registration, registration->preparer.get());
    },
    "multiFirmwareLocalCameraPreparerProvider"};

const Provider<MultiFirmwareCameraAvailabilityGuard> multiFirmwareCameraAvailabilityGuardProvider{
    [](ProviderContainer& c) -> std::shared_ptr<MultiFirmwareCameraAvailabilityGuard> {
        return std::make_shared<MainSessionMultiFirmwareCameraAvailabilityGuard>(
            c.readShared(localCameraMainSessionStoreProvider));
    },
    "multiFirmwareCameraAvailabilityGuardProvider"};

const Provider<FirmwareRepository> multiFirmwareRepositoryProvider{
    [](ProviderContainer& c) -> std::shared_ptr<FirmwareRepository> {
        QList<std::shared_ptr<const FirmwareCameraHandleResolver>> resolvers{
            std::make_shared<const MultiFirmwareCameraHandleResolver>(
                c.read(multiFirmwareSessionStoreProvider)),
            std::make_shared<const MainFirmwareCameraHandleResolver>(
                c.readShared(localCameraMainSessionStoreProvider))};
        return std::make_shared<FirmwareRepositoryImpl>(
            c.readShared(firmwareApiDatasourceProvider), c.readShared(quorbelDeviceDatasourceProvider),
            std::make_shared<const CompositeFirmwareCameraHandleResolver>(std::move(resolvers)),
            c.readShared(localCameraStreamOrchestratorProvider));
    },
    "multiFirmwareRepositoryProvider"};

const Provider<const GetFirmwareVersionsUseCase> multiFirmwareVersionsUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_shared<const GetFirmwareVersionsUseCase>(
            c.readShared(multiFirmwareRepositoryProvider));
    },
    "multiFirmwareVersionsUseCaseProvider"};

const Provider<const GetFirmwareVersionDetailUseCase> multiFirmwareVersionDetailUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_shared<const GetFirmwareVersionDetailUseCase>(
            c.readShared(multiFirmwareRepositoryProvider));
    },
    "multiFirmwareVersionDetailUseCaseProvider"};

const Provider<const PrepareMultiFirmwareCameraUseCase> prepareMultiFirmwareCameraUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_shared<const PrepareMultiFirmwareCameraUseCase>(
            c.readShared(multiFirmwareLocalCameraPreparerProvider),
            c.readShared(multiFirmwareRepositoryProvider), c.readShared(multiFirmwareVersionsUseCaseProvider),
            c.readShared(multiFirmwareVersionDetailUseCaseProvider), c.read(firmwareCameraPolicyProvider));
    },
    "prepareMultiFirmwareCameraUseCaseProvider"};

const Provider<const MultiFirmwareUpdatePlanner> multiFirmwareUpdatePlannerProvider{
    [](ProviderContainer&) { return std::make_shared<const MultiFirmwareUpdatePlanner>(); },
    "multiFirmwareUpdatePlannerProvider"};

const Provider<const MultiFirmwareUpdateSchedulerPolicy> multiFirmwareUpdateSchedulerPolicyProvider{
    [](ProviderContainer&) { return std::make_shared<const MultiFirmwareUpdateSchedulerPolicy>(); },
    "multiFirmwareUpdateSchedulerPolicyProvider"};

const Provider<const RunMultiFirmwareUpdateBatchUseCase> runMultiFirmwareUpdateBatchUseCaseProvider{
    [](ProviderContainer& c) {
        auto repository = c.readShared(multiFirmwareRepositoryProvider);
        auto paths = c.readShared(firmwareDownloadPathResolverProvider);
        auto files = std::make_shared<const FirmwareUpdateFileResolver>(
            repository, [paths](const QString& name) { return paths->getFirmwareFilePath(name); });
        return std::make_shared<const RunMultiFirmwareUpdateBatchUseCase>(
            c.readShared(multiFirmwareSessionStoreProvider),
            c.readShared(multiFirmwareLocalCameraPreparerProvider),
            std::make_shared<const UpdateUvcFirmwareUseCase>(repository, files,
                                                             c.read(firmwareFlashStepLimitProvider)),
            std::make_shared<const UpdateSensorFirmwareUseCase>(repository, files, FirmwareUpdatePauses{},
                                                                c.read(firmwareFlashStepLimitProvider)),
            c.read(multiFirmwareUpdateSchedulerPolicyProvider));
    },
    "runMultiFirmwareUpdateBatchUseCaseProvider"};

}  // namespace zv
