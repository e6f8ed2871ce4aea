#pragma once

#include "core/di/provider_container.h"

namespace zv {

class FirmwareCameraHandleResolver;
class FirmwareRepository;
class FirmwareUpdateFileResolver;
class GetFirmwareVersionDetailUseCase;
class GetFirmwareVersionsUseCase;
class MultiFirmwareCameraAvailabilityGuard;
class MultiFirmwareLocalCameraPreparer;
class MultiFirmwareSessionStore;
class MultiFirmwareUpdatePlanner;
class MultiFirmwareUpdateSchedulerPolicy;
class PrepareMultiFirmwareCameraUseCase;
class RunMultiFirmwareUpdateBatchUseCase;

// The cameras the batch holds open; empty at first.
extern const Provider<MultiFirmwareSessionStore> multiFirmwareSessionStoreProvider;
extern const Provider<MultiFirmwareLocalCameraPreparer> multiFirmwareLocalCameraPreparerProvider;
extern const Provider<MultiFirmwareCameraAvailabilityGuard> multiFirmwareCameraAvailabilityGuardProvider;
// A camera's handle from the batch's own sessions.
extern const Provider<const FirmwareCameraHandleResolver> multiFirmwareCameraHandleResolverProvider;
// Through the batch's session first, else through the main preview's session.
extern const Provider<const FirmwareCameraHandleResolver> multiFirmwareAnyCameraHandleResolverProvider;
// The one firmware repository of every batch operation: a camera is reached through its batch
// session first, else through the main preview's session when it is the main camera.
extern const Provider<FirmwareRepository> multiFirmwareRepositoryProvider;
extern const Provider<const GetFirmwareVersionsUseCase> multiFirmwareVersionsUseCaseProvider;
extern const Provider<const GetFirmwareVersionDetailUseCase> multiFirmwareVersionDetailUseCaseProvider;
extern const Provider<const PrepareMultiFirmwareCameraUseCase> prepareMultiFirmwareCameraUseCaseProvider;
extern const Provider<const MultiFirmwareUpdatePlanner> multiFirmwareUpdatePlannerProvider;
extern const Provider<const MultiFirmwareUpdateSchedulerPolicy> multiFirmwareUpdateSchedulerPolicyProvider;
// The firmware files of the batch's updates, over the batch repository.
extern const Provider<const FirmwareUpdateFileResolver> multiFirmwareUpdateFileResolverProvider;
// Both single-camera updates over the batch repository, sharing one file resolver.
extern const Provider<const RunMultiFirmwareUpdateBatchUseCase> runMultiFirmwareUpdateBatchUseCaseProvider;

}  // namespace zv
