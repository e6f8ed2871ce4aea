#include "features/multi_firmwares_update/di/multi_firmware_providers.h"

#include "core/lifecycle/app_cleanup_registry.h"
#include "features/firmware_management/data/repositories/firmware_repository_impl.h"
#include "features/firmware_management/di/firmware_providers.h"
#include "features/firmware_management/di/firmware_writes_provider.h"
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
    [](ProviderContainer&) { return std::make_unique<MultiFirmwareSessionStore>(); },
    "multiFirmwareSessionStoreProvider"};

namespace {

// How long the window's close waits for the batch's cameras to be closed and released.
constexpr int kMultiFwCloseLimitMs = 3000;

// The screen lets its cameras go when its widgets go, which at the window's close is after the
// event loop ended: the close path releases them itself. A camera that is flashing is left to its
// batch. All three are borrowed: the clean-up is registered only while the preparer lives, and the
// store and the flashing cameras outlive it.
QCoro::Task<> releaseIdleMultiFwCameras(MultiFirmwareLocalCameraPreparer* preparer,
                                        const MultiFirmwareSessionStore* store,
                                        const MultiFirmwareFlashingCamerasNotifier* flashing) {
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): kept over co_await; a reference dangles
    const QSet<QString> busy = flashing->state();
    // Past the exit's limit the preparer may go while a camera is let go (see the batch runner's
    // interruption): the rest end with its handles.
    const std::weak_ptr<const void> preparerAlive = preparer->lifetime();
    // The screen may be preparing its cameras one after another: none is opened after the exit,
    // and a camera still being opened would otherwise be opened, and stored, after it.
    preparer->refusePreparations();
    auto cut = preparer->cutPreparations(busy);
    co_await std::move(cut);
    if (preparerAlive.expired()) co_return;
    for (const MultiFirmwareSessionBundle& bundle : store->preparedRows()) {
        if (preparerAlive.expired()) co_return;
        if (busy.contains(bundle.devicePath())) continue;
        auto releasing = preparer->releaseDevicePath(bundle.devicePath());
        co_await std::move(releasing);
    }
}

// The preparer with its exit clean-up; the registration ends with it.
class RegisteredMultiFirmwareLocalCameraPreparer final : public MultiFirmwareLocalCameraPreparer {
public:
    RegisteredMultiFirmwareLocalCameraPreparer(QuorbelDeviceDatasource& gateway,
                                               MultiFirmwareSessionStore& store, AppCleanupRegistry& registry,
                                               const MultiFirmwareFlashingCamerasNotifier& flashing)
        : MultiFirmwareLocalCameraPreparer(gateway, store), registry_(registry) {
        MultiFirmwareLocalCameraPreparer* preparer = this;
        const MultiFirmwareSessionStore* stored = &store;
        const MultiFirmwareFlashingCamerasNotifier* busy = &flashing;
        registry_.registerCallback(
            [preparer, stored, busy] { return releaseIdleMultiFwCameras(preparer, stored, busy); }, this,
            QStringLiteral("MultiFirmwareLocalCameraPreparer"), kMultiFwCloseLimitMs);
    }
    ~RegisteredMultiFirmwareLocalCameraPreparer() { registry_.unregister(this); }
    RegisteredMultiFirmwareLocalCameraPreparer(const RegisteredMultiFirmwareLocalCameraPreparer&) = delete;
    RegisteredMultiFirmwareLocalCameraPreparer& operator=(const RegisteredMultiFirmwareLocalCameraPreparer&) =
        delete;

private:
    AppCleanupRegistry& registry_;
};

}  // namespace

const Provider<MultiFirmwareLocalCameraPreparer> multiFirmwareLocalCameraPreparerProvider{
    [](ProviderContainer& c) {
        // The container ends it as the registered preparer it made.
        return std::make_unique<RegisteredMultiFirmwareLocalCameraPreparer>(
            c.read(quorbelDeviceDatasourceProvider), c.read(multiFirmwareSessionStoreProvider),
            c.read(appCleanupRegistryProvider), c.read(multiFirmwareFlashingCamerasProvider));
    },
    "multiFirmwareLocalCameraPreparerProvider"};

const Provider<MultiFirmwareCameraAvailabilityGuard> multiFirmwareCameraAvailabilityGuardProvider{
    [](ProviderContainer& c) -> std::unique_ptr<MultiFirmwareCameraAvailabilityGuard> {
        return std::make_unique<MainSessionMultiFirmwareCameraAvailabilityGuard>(
            c.read(localCameraMainSessionStoreProvider));
    },
    "multiFirmwareCameraAvailabilityGuardProvider"};

const Provider<const FirmwareCameraHandleResolver> multiFirmwareCameraHandleResolverProvider{
    [](ProviderContainer& c) -> std::unique_ptr<const FirmwareCameraHandleResolver> {
        return std::make_unique<const MultiFirmwareCameraHandleResolver>(
            c.read(multiFirmwareSessionStoreProvider));
    },
    "multiFirmwareCameraHandleResolverProvider"};

const Provider<const FirmwareCameraHandleResolver> multiFirmwareAnyCameraHandleResolverProvider{
    [](ProviderContainer& c) -> std::unique_ptr<const FirmwareCameraHandleResolver> {
        return std::make_unique<const CompositeFirmwareCameraHandleResolver>(
            QList<const FirmwareCameraHandleResolver*>{&c.read(multiFirmwareCameraHandleResolverProvider),
                                                       &c.read(firmwareCameraHandleResolverProvider)});
    },
    "multiFirmwareAnyCameraHandleResolverProvider"};

const Provider<FirmwareRepository> multiFirmwareRepositoryProvider{
    [](ProviderContainer& c) -> std::unique_ptr<FirmwareRepository> {
        return std::make_unique<FirmwareRepositoryImpl>(c.read(firmwareApiDatasourceProvider),
                                                        c.read(quorbelDeviceDatasourceProvider),
                                                        c.read(multiFirmwareAnyCameraHandleResolverProvider),
                                                        &c.read(localCameraStreamOrchestratorProvider));
    },
    "multiFirmwareRepositoryProvider"};

const Provider<const GetFirmwareVersionsUseCase> multiFirmwareVersionsUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const GetFirmwareVersionsUseCase>(c.read(multiFirmwareRepositoryProvider));
    },
    "multiFirmwareVersionsUseCaseProvider"};

const Provider<const GetFirmwareVersionDetailUseCase> multiFirmwareVersionDetailUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const GetFirmwareVersionDetailUseCase>(
            c.read(multiFirmwareRepositoryProvider));
    },
    "multiFirmwareVersionDetailUseCaseProvider"};

const Provider<const PrepareMultiFirmwareCameraUseCase> prepareMultiFirmwareCameraUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const PrepareMultiFirmwareCameraUseCase>(
            c.read(multiFirmwareLocalCameraPreparerProvider), c.read(multiFirmwareRepositoryProvider),
            c.read(multiFirmwareVersionsUseCaseProvider), c.read(multiFirmwareVersionDetailUseCaseProvider),
            c.read(firmwareCameraPolicyProvider));
    },
    "prepareMultiFirmwareCameraUseCaseProvider"};

const Provider<const MultiFirmwareUpdatePlanner> multiFirmwareUpdatePlannerProvider{
    [](ProviderContainer&) { return std::make_unique<const MultiFirmwareUpdatePlanner>(); },
    "multiFirmwareUpdatePlannerProvider"};

const Provider<const MultiFirmwareUpdateSchedulerPolicy> multiFirmwareUpdateSchedulerPolicyProvider{
    [](ProviderContainer&) { return std::make_unique<const MultiFirmwareUpdateSchedulerPolicy>(); },
    "multiFirmwareUpdateSchedulerPolicyProvider"};

const Provider<const FirmwareUpdateFileResolver> multiFirmwareUpdateFileResolverProvider{
    [](ProviderContainer& c) {
        const FirmwareDownloadPathResolver* paths = &c.read(firmwareDownloadPathResolverProvider);
        return std::make_unique<const FirmwareUpdateFileResolver>(
            c.read(multiFirmwareRepositoryProvider),
            [paths](const QString& name) { return paths->getFirmwareFilePath(name); });
    },
    "multiFirmwareUpdateFileResolverProvider"};

namespace {

// How long the window's close waits for a batch under way to be left and its cameras let go.
constexpr int kMultiFwInterruptLimitMs = 3000;

// The batch runner with its part in the exit clean-up, as the single-camera update has: the runs
// under way are left first, so that the cameras they hold are closed and released before the process
// ends, and their private download folders go at once. The registration ends with it.
class RegisteredRunMultiFirmwareUpdateBatchUseCase final : public RunMultiFirmwareUpdateBatchUseCase {
public:
    RegisteredRunMultiFirmwareUpdateBatchUseCase(
        MultiFirmwareSessionStore& store, MultiFirmwareLocalCameraPreparer& preparer,
        std::unique_ptr<const UpdateUvcFirmwareUseCase> updateUvc,
        std::unique_ptr<const UpdateSensorFirmwareUseCase> updateSensor,
        MultiFirmwareUpdateSchedulerPolicy scheduler, AppCleanupRegistry& registry,
        const FirmwareUpdateFileResolver& files, FirmwareWritesInProgress& writes)
        : RunMultiFirmwareUpdateBatchUseCase(store, preparer, std::move(updateUvc), std::move(updateSensor),
                                             scheduler),
          registry_(registry) {
        reportWritesTo(&writes);
        const RunMultiFirmwareUpdateBatchUseCase* runner = this;
        // Borrowed: the resolver lives for the run, longer than this runner's registration.
        FirmwarePrivateFolders* folders = &files.privateFolders();
        registry_.registerCallback(
            [runner, folders] { return runner->interruptForExit([folders] { folders->removeAll(); }); }, this,
            QStringLiteral("RunMultiFirmwareUpdateBatchUseCase"), kMultiFwInterruptLimitMs,
            AppCleanupRegistry::Stage::interrupt);
    }
    ~RegisteredRunMultiFirmwareUpdateBatchUseCase() { registry_.unregister(this); }
    RegisteredRunMultiFirmwareUpdateBatchUseCase(const RegisteredRunMultiFirmwareUpdateBatchUseCase&) =
        delete;
    RegisteredRunMultiFirmwareUpdateBatchUseCase& operator=(
        const RegisteredRunMultiFirmwareUpdateBatchUseCase&) = delete;

private:
    AppCleanupRegistry& registry_;
};

}  // namespace

const Provider<const RunMultiFirmwareUpdateBatchUseCase> runMultiFirmwareUpdateBatchUseCaseProvider{
    [](ProviderContainer& c) {
        FirmwareRepository& repository = c.read(multiFirmwareRepositoryProvider);
        const FirmwareUpdateFileResolver& files = c.read(multiFirmwareUpdateFileResolverProvider);
        // The container ends it as the registered runner it made.
        return std::make_unique<const RegisteredRunMultiFirmwareUpdateBatchUseCase>(
            c.read(multiFirmwareSessionStoreProvider), c.read(multiFirmwareLocalCameraPreparerProvider),
            std::make_unique<const UpdateUvcFirmwareUseCase>(repository, files,
                                                             c.read(firmwareFlashStepLimitProvider)),
            std::make_unique<const UpdateSensorFirmwareUseCase>(repository, files, FirmwareUpdatePauses{},
                                                                c.read(firmwareFlashStepLimitProvider)),
            c.read(multiFirmwareUpdateSchedulerPolicyProvider), c.read(appCleanupRegistryProvider), files,
            c.read(firmwareWritesInProgressProvider));
    },
    "runMultiFirmwareUpdateBatchUseCaseProvider"};

}  // namespace zv
