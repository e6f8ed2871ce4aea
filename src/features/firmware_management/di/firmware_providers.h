#pragma once

#include "core/di/auto_dispose_family.h"
#include "core/di/provider_container.h"
#include "features/firmware_management/domain/entities/firmware_information.h"
#include "features/firmware_management/presentation/providers/firmware_information_notifier.h"
#include "features/firmware_management/presentation/providers/firmware_list_dialog_notifier.h"
#include "features/firmware_management/presentation/providers/firmware_local_camera_context_notifier.h"
#include "features/firmware_management/presentation/providers/firmware_update_notifier.h"

namespace zv {

class FirmwareApiDatasource;
class FirmwareCameraHandleResolver;
class FirmwareRepository;
class FirmwareUpdateFileResolver;
class GetFirmwareInformationUseCase;
class GetFirmwareVersionsUseCase;
class GetFirmwareVersionDetailUseCase;
class DownloadFirmwareArtifactUseCase;
class FirmwareDownloadPathResolver;
class FirmwareMainPreviewAccess;
class GuardedFirmwareMainPreviewAccess;
class UpdateSensorFirmwareUseCase;
class UpdateUvcFirmwareUseCase;
struct FirmwareFlashStepLimit;
struct FirmwareImageCopyOptions;

// Whether the update dialog only simulates the flash (developer mode); false at first.
class FirmwareUpdateTestModeNotifier : public StateNotifier<bool> {
public:
    FirmwareUpdateTestModeNotifier() : StateNotifier<bool>(false) {}
    void set(bool on) { setState(on); }
};

// One catalogue client over the shared HTTP client, at the maker service's base address.
extern const Provider<FirmwareApiDatasource> firmwareApiDatasourceProvider;
// The single-camera repository: only the main preview session's camera is read through it.
extern const Provider<FirmwareRepository> firmwareRepositoryProvider;
extern const Provider<const FirmwareCameraPolicy> firmwareCameraPolicyProvider;
extern const Provider<const GetFirmwareInformationUseCase> getFirmwareInformationUseCaseProvider;
extern const Provider<const GetFirmwareVersionsUseCase> getFirmwareVersionsUseCaseProvider;
extern const Provider<const GetFirmwareVersionDetailUseCase> getFirmwareVersionDetailUseCaseProvider;
extern const Provider<const DownloadFirmwareArtifactUseCase> downloadFirmwareArtifactUseCaseProvider;

extern const Provider<const FirmwareDownloadPathResolver> firmwareDownloadPathResolverProvider;
// The main preview as an update reaches it: the lifecycle guard, and the hooks the camera selection
// and the preview's command port fill.
extern const Provider<GuardedFirmwareMainPreviewAccess> guardedFirmwareMainPreviewAccessProvider;
extern const Provider<FirmwareMainPreviewAccess> firmwareMainPreviewAccessProvider;
// How long every flash (single camera, batch, recondition) may stay silent; tests shorten it.
extern const Provider<const FirmwareFlashStepLimit> firmwareFlashStepLimitProvider;
// The main preview session's camera handle, for the single-camera repository.
extern const Provider<const FirmwareCameraHandleResolver> firmwareCameraHandleResolverProvider;
// How the single-camera updates copy a picked image: the defaults; a tool replaces it to stand in for
// what may happen to the picked file during its copy.
extern const Provider<const FirmwareImageCopyOptions> firmwareImageCopyOptionsProvider;
// The firmware files of the single-camera updates, over firmwareRepositoryProvider.
extern const Provider<const FirmwareUpdateFileResolver> firmwareUpdateFileResolverProvider;
// The single-camera updates over firmwareRepositoryProvider and firmwareUpdateFileResolverProvider.
extern const Provider<const UpdateUvcFirmwareUseCase> updateUvcFirmwareUseCaseProvider;
extern const Provider<const UpdateSensorFirmwareUseCase> updateSensorFirmwareUseCaseProvider;
extern const Provider<FirmwareUpdateTestModeNotifier> firmwareUpdateTestModeProvider;
// Lives while an update dialog watches it (one key: 0).
extern const AutoDisposeFamily<FirmwareUpdateNotifier, int> firmwareUpdateNotifierProvider;

// The main camera and developer mode as the panel follows them.
extern const Provider<FirmwareLocalCameraContextNotifier> firmwareLocalCameraContextProvider;
extern const Provider<FirmwareDeveloperModeNotifier> firmwareDeveloperModeProvider;

extern const Provider<FirmwareInformationNotifier> firmwareInformationNotifierProvider;
// One notifier per open dialog's parameters; released with the last dialog watching it. A new
// notifier starts Loading and loads on the next turn of the event loop.
extern const AutoDisposeFamily<FirmwareListDialogNotifier, FirmwareListDialogParams,
                               FirmwareListDialogParamsHash>
    firmwareListDialogNotifierProvider;

}  // namespace zv
