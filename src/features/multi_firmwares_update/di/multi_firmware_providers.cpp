#include "features/multi_firmwares_update/di/multi_firmware_providers.h"

#include "features/firmware_management/data/repositories/firmware_repository_impl.h"
#include "features/firmware_management/di/firmware_providers.h"
#include "features/firmware_management/domain/services/firmware_download_path_resolver.h"
#include "features/firmware_management/domain/services/firmware_update_file_resolver.h"
#include "features/firmware_management/domain/usecases/firmware_update_usecases.h"
#include "features/firmware_management/domain/usecases/firmware_usecases.h"
#include "features/local_camera/di/providers/local_camera_main_session_providers.h"
#include "features/local_camera/di/providers/quorbel_device_datasource_provider.h"
#include "features/local_camera/di/providers/streaming_providers.h"
#include "features/multi_firmwares_update/data/services/multi_firmware_local_camera_preparer.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_session_store.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_update_planner.h"
#include "features/multi_firmwares_update/domain/usecases/prepare_multi_firmware_camera_usecase.h"
#include "features/multi_firmwares_update/domain/usecases/run_multi_firmware_update_batch_usecase.h"

namespace zv {

const Provider<MultiFirmwareSessionStore> multiFirmwareSessionStoreProvider{
    [](ProviderContainer&) { return std::make_shared<MultiFirmwareSessionStore>(); },
    "multiFirmwareSessionStoreProvider"};

const Provider<MultiFirmwareLocalCameraPreparer> multiFirmwareLocalCameraPreparerProvider{
    [](ProviderContainer& c) {
        return std::make_shared<MultiFirmwareLocalCameraPreparer>(
            c.readShared(quorbelDeviceDatasourceProvider), c.readShared(multiFirmwareSessionStoreProvider));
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
                c.readShared(multiFirmwareSessionStoreProvider)),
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
            std::make_shared<const UpdateUvcFirmwareUseCase>(repository, files),
            std::make_shared<const UpdateSensorFirmwareUseCase>(repository, files),
            c.read(multiFirmwareUpdateSchedulerPolicyProvider));
    },
    "runMultiFirmwareUpdateBatchUseCaseProvider"};

}  // namespace zv
