/*
 * Wires the firmware feature into the container: the catalogue client and the camera handle
 * resolver feed one repository, the repository feeds the use cases, and these feed the notifiers
 * that dialogs and the panel watch. The repository borrows what it is given, so the container must
 * keep those objects alive as long as it. Preview and exit clean-up join in here too: the
 * repository and the update notifier get the same preview access, and the file resolver and the
 * update notifier both get the clean-up registry.
 */
#include "features/firmware_management/di/firmware_providers.h"

#include <QPointer>
#include <QTimer>

#include "core/config/maker_service_settings.h"
#include "core/di/core_providers.h"
#include "core/lifecycle/app_cleanup_registry.h"
#include "features/firmware_management/data/datasources/firmware_api_datasource.h"
#include "features/firmware_management/data/repositories/firmware_repository_impl.h"
#include "features/firmware_management/data/services/guarded_firmware_main_preview_access.h"
#include "features/firmware_management/di/firmware_writes_provider.h"
#include "features/firmware_management/domain/services/firmware_camera_handle_resolver.h"
#include "features/firmware_management/domain/services/firmware_download_path_resolver.h"
#include "features/firmware_management/domain/services/firmware_flash_step_limit.h"
#include "features/firmware_management/domain/services/firmware_update_file_resolver.h"
#include "features/firmware_management/domain/usecases/firmware_update_usecases.h"
#include "features/firmware_management/domain/usecases/firmware_usecases.h"
#include "features/local_camera/di/local_camera_main_session_store_provider.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/di/streaming_providers.h"
#include "features/main_camera/di/main_camera_lifecycle_providers.h"

namespace zv {

// The lambda spells out its return type because make_unique gives a pointer to the implementation,
// while the provider is typed on the interface.
const Provider<FirmwareApiDatasource> firmwareApiDatasourceProvider{
    [](ProviderContainer& c) -> std::unique_ptr<FirmwareApiDatasource> {
        return std::make_unique<FirmwareApiDatasourceImpl>(c.read(httpClientProvider),
                                                           c.read(makerServiceBaseUrlProvider));
    },
    "firmwareApiDatasourceProvider"};

const Provider<const FirmwareCameraHandleResolver> firmwareCameraHandleResolverProvider{
    [](ProviderContainer& c) -> std::unique_ptr<const FirmwareCameraHandleResolver> {
        return std::make_unique<const MainFirmwareCameraHandleResolver>(
            c.read(localCameraMainSessionStoreProvider));
    },
    "firmwareCameraHandleResolverProvider"};

const Provider<FirmwareRepository> firmwareRepositoryProvider{
    [](ProviderContainer& c) -> std::unique_ptr<FirmwareRepository> {
        // Both optional pointers are filled, so the orchestrator and preview steps, which the
        // repository leaves out on null, take part. The pauses stay at their defaults.
        return std::make_unique<FirmwareRepositoryImpl>(
            c.read(firmwareApiDatasourceProvider), c.read(quorbelDeviceDatasourceProvider),
            c.read(firmwareCameraHandleResolverProvider), &c.read(localCameraStreamOrchestratorProvider),
            &c.read(firmwareMainPreviewAccessProvider));
    },
    "firmwareRepositoryProvider"};

const Provider<const FirmwareCameraPolicy> firmwareCameraPolicyProvider{
    [](ProviderContainer&) { return std::make_unique<const FirmwareCameraPolicy>(); },
    "firmwareCameraPolicyProvider"};

const Provider<const GetFirmwareInformationUseCase> getFirmwareInformationUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const GetFirmwareInformationUseCase>(
            c.read(firmwareRepositoryProvider), c.read(firmwareCameraPolicyProvider),
            GetFirmwareInformationUseCase::kDefaultReadTimeoutMs);
    },
    "getFirmwareInformationUseCaseProvider"};

const Provider<const GetFirmwareVersionsUseCase> getFirmwareVersionsUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const GetFirmwareVersionsUseCase>(c.read(firmwareRepositoryProvider));
    },
    "getFirmwareVersionsUseCaseProvider"};

const Provider<const GetFirmwareVersionDetailUseCase> getFirmwareVersionDetailUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const GetFirmwareVersionDetailUseCase>(c.read(firmwareRepositoryProvider));
    },
    "getFirmwareVersionDetailUseCaseProvider"};

const Provider<const DownloadFirmwareArtifactUseCase> downloadFirmwareArtifactUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const DownloadFirmwareArtifactUseCase>(c.read(firmwareRepositoryProvider));
    },
    "downloadFirmwareArtifactUseCaseProvider"};

const Provider<const FirmwareDownloadPathResolver> firmwareDownloadPathResolverProvider{
    [](ProviderContainer&) { return std::make_unique<const FirmwareDownloadPathResolver>(); },
    "firmwareDownloadPathResolverProvider"};

// shared: firmwareMainPreviewAccessProvider hands the same instance out under its interface.
const Provider<GuardedFirmwareMainPreviewAccess> guardedFirmwareMainPreviewAccessProvider{
    [](ProviderContainer& c) {
        // Made as a shared_ptr because the provider below shares ownership of this same object; a
        // unique_ptr would allow one owner.
        return std::make_shared<GuardedFirmwareMainPreviewAccess>(c.read(mainCameraLifecycleGuardProvider));
    },
    "guardedFirmwareMainPreviewAccessProvider"};

// Hooks set on the guarded object count here as well. They are looked up at each call, so wiring
// them after the repository or the update notifier was made still works.
const Provider<FirmwareMainPreviewAccess> firmwareMainPreviewAccessProvider{
    [](ProviderContainer& c) -> std::shared_ptr<FirmwareMainPreviewAccess> {
        return c.readShared(guardedFirmwareMainPreviewAccessProvider);
    },
    "firmwareMainPreviewAccessProvider"};

namespace {

// The single-camera update's file resolver with its part in the exit clean-up, as the batch's runner
// has: an update cut off by the program's close may never end by itself, so its private download
// folder, and the image in it, go at once. The registration ends with the resolver.
class RegisteredFirmwareUpdateFileResolver final : public FirmwareUpdateFileResolver {
public:
    RegisteredFirmwareUpdateFileResolver(FirmwareRepository& repository, FirmwareFilePath firmwareFilePath,
                                         FirmwareImageCopyOptions copyOptions, AppCleanupRegistry& registry)
        : FirmwareUpdateFileResolver(repository, std::move(firmwareFilePath), std::move(copyOptions)),
          registry_(registry) {
        // The base is already built when this body runs, so its folders can be reached here. The
        // callback captures their address and not the resolver.
        FirmwarePrivateFolders* folders = &privateFolders();
        // The this pointer is the key of the registration: the destructor hands the same pointer
        // to unregister.
        registry_.registerCallback(
            [folders] {
                // The removal is done within the call itself. The empty coroutine after it has
                // nothing to wait for and only supplies the task the registry expects.
                folders->removeAll();
                return []() -> QCoro::Task<> { co_return; }();
            },
            this, QStringLiteral("FirmwareUpdateFileResolver"), std::nullopt,
            AppCleanupRegistry::Stage::interrupt);
    }
    // A derived destructor runs before its base is torn down, so the callback is gone before the
    // folders it points to. The registry must outlive the resolver for this call.
    ~RegisteredFirmwareUpdateFileResolver() { registry_.unregister(this); }
    // The registration is tied to one object's address, and a copy would have none under its own.
    RegisteredFirmwareUpdateFileResolver(const RegisteredFirmwareUpdateFileResolver&) = delete;
    RegisteredFirmwareUpdateFileResolver& operator=(const RegisteredFirmwareUpdateFileResolver&) = delete;

private:
    AppCleanupRegistry& registry_;
};

}  // namespace

const Provider<const FirmwareImageCopyOptions> firmwareImageCopyOptionsProvider{
    [](ProviderContainer&) { return std::make_unique<const FirmwareImageCopyOptions>(); },
    "firmwareImageCopyOptionsProvider"};

// The lambda names no return type, so the pointer leaves it typed as the registered class. Keep it
// that way: converting it to a base pointer here would make the unregistering in the derived
// destructor depend on the base having a virtual one.
const Provider<const FirmwareUpdateFileResolver> firmwareUpdateFileResolverProvider{
    [](ProviderContainer& c) {
        // The path lambda keeps this bare pointer and uses it whenever a file path is asked for,
        // so the path resolver must outlive the file resolver.
        const FirmwareDownloadPathResolver* paths = &c.read(firmwareDownloadPathResolverProvider);
        // The container ends it as the registered resolver it made.
        return std::make_unique<const RegisteredFirmwareUpdateFileResolver>(
            c.read(firmwareRepositoryProvider),
            [paths](const QString& name) { return paths->getFirmwareFilePath(name); },
            c.read(firmwareImageCopyOptionsProvider), c.read(appCleanupRegistryProvider));
    },
    "firmwareUpdateFileResolverProvider"};

const Provider<const FirmwareFlashStepLimit> firmwareFlashStepLimitProvider{
    [](ProviderContainer&) { return std::make_unique<const FirmwareFlashStepLimit>(); },
    "firmwareFlashStepLimitProvider"};

// This use case and the sensor one below read the same file resolver and step limit, so replacing
// either provider changes both kinds of flash.
const Provider<const UpdateUvcFirmwareUseCase> updateUvcFirmwareUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const UpdateUvcFirmwareUseCase>(c.read(firmwareRepositoryProvider),
                                                                c.read(firmwareUpdateFileResolverProvider),
                                                                c.read(firmwareFlashStepLimitProvider));
    },
    "updateUvcFirmwareUseCaseProvider"};

const Provider<const UpdateSensorFirmwareUseCase> updateSensorFirmwareUseCaseProvider{
    [](ProviderContainer& c) {
        // The pauses are built on the spot with their defaults, so no provider can replace them
        // here, unlike the step limit.
        return std::make_unique<const UpdateSensorFirmwareUseCase>(
            c.read(firmwareRepositoryProvider), c.read(firmwareUpdateFileResolverProvider),
            FirmwareUpdatePauses{}, c.read(firmwareFlashStepLimitProvider));
    },
    "updateSensorFirmwareUseCaseProvider"};

const Provider<FirmwareUpdateTestModeNotifier> firmwareUpdateTestModeProvider{
    [](ProviderContainer&) { return std::make_unique<FirmwareUpdateTestModeNotifier>(); },
    "firmwareUpdateTestModeProvider"};

// The factory ignores the key, which is there because a family needs one. Watchers must agree on
// the same key to share one notifier and so see the same update.
const AutoDisposeFamily<FirmwareUpdateNotifier, int> firmwareUpdateNotifierProvider{
    [](ProviderContainer& c, const int&) {
        auto notifier = std::make_unique<FirmwareUpdateNotifier>();
        // Wiring is finished before the notifier is returned, so no watcher meets it without its
        // use cases.
        notifier->configure(c.read(eventBusProvider), c.read(updateSensorFirmwareUseCaseProvider),
                            c.read(updateUvcFirmwareUseCaseProvider),
                            &c.read(firmwareMainPreviewAccessProvider), &c.read(appCleanupRegistryProvider));
        // This is the list the window's close reads; without this call a single-camera write would
        // not be reported to it.
        notifier->reportWritesTo(c.read(firmwareWritesInProgressProvider));
        return notifier;
    },
    "firmwareUpdateNotifierProvider"};

const Provider<FirmwareLocalCameraContextNotifier> firmwareLocalCameraContextProvider{
    [](ProviderContainer& c) {
        // Only a starting state: the store is read once, when the notifier is made, and nothing
        // here listens for later changes. Without a main session the state keeps its default
        // values.
        MainCameraState state;
        const auto& main = c.read(localCameraMainSessionStoreProvider).mainLocalSession;
        if (main) {
            state.status = MainCameraSelectionStatus::selected;
            // A local camera is identified by its device path, so the id and the session's
            // descriptor agree.
            state.id = main->session().descriptor.devicePath;
            state.cameraType = CameraType::local;
            state.localCamera = main->cameraPtr();
            state.session = main->session();
        }
        return std::make_unique<FirmwareLocalCameraContextNotifier>(state);
    },
    "firmwareLocalCameraContextProvider"};

const Provider<FirmwareDeveloperModeNotifier> firmwareDeveloperModeProvider{
    [](ProviderContainer&) { return std::make_unique<FirmwareDeveloperModeNotifier>(); },
    "firmwareDeveloperModeProvider"};

const Provider<FirmwareInformationNotifier> firmwareInformationNotifierProvider{
    [](ProviderContainer& c) {
        auto notifier = std::make_unique<FirmwareInformationNotifier>();
        notifier->configure(c.read(getFirmwareInformationUseCaseProvider));
        return notifier;
    },
    "firmwareInformationNotifierProvider"};

const AutoDisposeFamily<FirmwareListDialogNotifier, FirmwareListDialogParams, FirmwareListDialogParamsHash>
    firmwareListDialogNotifierProvider{
        [](ProviderContainer& c, const FirmwareListDialogParams& params) {
            auto notifier = std::make_unique<FirmwareListDialogNotifier>();
            notifier->configure(c.read(getFirmwareVersionsUseCaseProvider),
                                c.read(getFirmwareVersionDetailUseCaseProvider));
            // The timer's context object already drops the call if the notifier is destroyed
            // first; the guarded pointer tests the same thing again inside the lambda.
            QPointer<FirmwareListDialogNotifier> guarded(notifier.get());
            // A zero delay lets the factory return first, so the caller has the notifier in hand
            // before loading changes its state. The parameters are captured by copy because the
            // reference may not outlive this call.
            QTimer::singleShot(0, notifier.get(), [guarded, params] {
                if (guarded)
                    guarded->load(params.camera, params.currentVersion, params.includeBeta, params.kind);
            });
            return notifier;
        },
        "firmwareListDialogNotifierProvider"};

}  // namespace zv
