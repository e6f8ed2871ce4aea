/*
 * Wires up the camera driver feature: its definitions give a container the factories that build
 * registry access, system probes, package handling, installers and log export from one another. A
 * factory pulls its inputs through c.read, so control runs from a use case down its chain, for
 * example from the installer launch to the launcher, the runner and the system programs. The
 * factories capture nothing and name other providers only in their bodies, so the order of
 * definitions matters only if one ran during static initialisation. The header's extern
 * declarations give these const objects external linkage, and the includes supply the complete
 * types make_unique needs.
 */
#include "features/camera_driver/di/camera_driver_providers.h"

#include <memory>

#include <QCoreApplication>

#include "core/config/maker_service_settings.h"
#include "core/di/core_providers.h"
#include "core/utils/file_utils.h"
#include "features/camera_driver/data/datasources/driver_registry_api_client.h"
#include "features/camera_driver/data/repositories/driver_registry_repository_impl.h"
#include "features/camera_driver/data/services/io_process_command_runner.h"
#include "features/camera_driver/data/services/online_driver_demo_installer_launcher.h"
#include "features/camera_driver/data/services/online_driver_package_downloader.h"
#include "features/camera_driver/data/services/online_driver_package_extractor.h"
#include "features/camera_driver/data/services/process_system_reboot_service.h"
#include "features/camera_driver/data/services/shell_installer_runner.h"
#include "features/camera_driver/domain/mappers/online_driver_selection_mappers.h"
#include "features/camera_driver/domain/services/camera_driver_platform_detection.h"
#include "features/camera_driver/domain/services/online_driver_environment_probe.h"
#include "features/camera_driver/domain/usecases/detect_camera_driver_platform.h"
#include "features/camera_driver/domain/usecases/driver_registry_usecases.h"
#include "features/camera_driver/domain/usecases/launch_online_driver_demo_installer.h"
#include "features/camera_driver/domain/usecases/launch_online_driver_installer.h"
#include "features/camera_driver/domain/usecases/prepare_driver_install_package.h"
#include "features/camera_driver/presentation/providers/camera_driver_detection_provider.h"
#include "features/camera_driver/presentation/providers/online_driver_environment_provider.h"
#include "features/camera_driver/presentation/services/driver_installer_log_exporter.h"

namespace zv {

// Starts switched off, through the notifier's default argument. The type is not const because
// setEnabled must stay callable on what is read. The board environment source and the reboot
// service both take this notifier, so they have to be read from the same container to follow one
// switch.
const Provider<CameraDriverDeveloperModeNotifier> cameraDriverDeveloperModeProvider{
    [](ProviderContainer&) { return std::make_unique<CameraDriverDeveloperModeNotifier>(); },
    "cameraDriverDeveloperModeProvider"};

const Provider<DriverRegistryApiClient> driverRegistryApiClientProvider{
    [](ProviderContainer& c) {
        // The package downloader reads the same two providers, so replacing the HTTP client or the
        // base address in a container affects registry queries and package downloads alike.
        return std::make_unique<DriverRegistryApiClient>(c.read(httpClientProvider),
                                                         c.read(makerServiceBaseUrlProvider));
    },
    "driverRegistryApiClientProvider"};

// The lambda names the interface as its return type, which keeps the implementation class known to
// this file alone. The object is then owned and deleted through the interface pointer.
const Provider<DriverRegistryRepository> driverRegistryRepositoryProvider{
    [](ProviderContainer& c) -> std::unique_ptr<DriverRegistryRepository> {
        return std::make_unique<DriverRegistryRepositoryImpl>(c.read(driverRegistryApiClientProvider));
    },
    "driverRegistryRepositoryProvider"};

const Provider<const LoadDriverCatalog> loadDriverCatalogProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const LoadDriverCatalog>(c.read(driverRegistryRepositoryProvider));
    },
    "loadDriverCatalogProvider"};

// Resolves through the same repository provider as the catalog use case, so one replacement
// repository serves both.
const Provider<const ResolveDriverInstallation> resolveDriverInstallationProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const ResolveDriverInstallation>(c.read(driverRegistryRepositoryProvider));
    },
    "resolveDriverInstallationProvider"};

const Provider<const OnlineDriverSelectionNormalizer> onlineDriverSelectionNormalizerProvider{
    [](ProviderContainer&) { return std::make_unique<const OnlineDriverSelectionNormalizer>(); },
    "onlineDriverSelectionNormalizerProvider"};

const Provider<const DriverResolutionSelectionMapper> driverResolutionSelectionMapperProvider{
    [](ProviderContainer&) { return std::make_unique<const DriverResolutionSelectionMapper>(); },
    "driverResolutionSelectionMapperProvider"};

const Provider<const OnlineDriverInstallerOptionsMapper> onlineDriverInstallerOptionsMapperProvider{
    [](ProviderContainer&) { return std::make_unique<const OnlineDriverInstallerOptionsMapper>(); },
    "onlineDriverInstallerOptionsMapperProvider"};

// Four factories take this runner: the system probe, both platform detections and the environment
// probe. A substitute that returns canned output therefore reaches all of them at once.
const Provider<ProcessCommandRunner> processCommandRunnerProvider{
    [](ProviderContainer&) -> std::unique_ptr<ProcessCommandRunner> {
        return std::make_unique<IoProcessCommandRunner>();
    },
    "processCommandRunnerProvider"};

// Const in the provider's type means that readers get only the const interface, so a replacement
// reader must do its work in const methods.
const Provider<const OnlineDriverEnvironmentFileReader> onlineDriverEnvironmentFileReaderProvider{
    [](ProviderContainer&) -> std::unique_ptr<const OnlineDriverEnvironmentFileReader> {
        return std::make_unique<const IoOnlineDriverEnvironmentFileReader>();
    },
    "onlineDriverEnvironmentFileReaderProvider"};

const Provider<const CameraDriverSystemProbeService> cameraDriverSystemProbeServiceProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const CameraDriverSystemProbeService>(c.read(processCommandRunnerProvider));
    },
    "cameraDriverSystemProbeServiceProvider"};

const Provider<const NvidiaPlatformDetectionService> nvidiaPlatformDetectionServiceProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const NvidiaPlatformDetectionService>(
            c.read(processCommandRunnerProvider), c.read(onlineDriverEnvironmentFileReaderProvider));
    },
    "nvidiaPlatformDetectionServiceProvider"};

const Provider<const RaspberryPiPlatformDetectionService> raspberryPiPlatformDetectionServiceProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const RaspberryPiPlatformDetectionService>(
            c.read(processCommandRunnerProvider), c.read(onlineDriverEnvironmentFileReaderProvider));
    },
    "raspberryPiPlatformDetectionServiceProvider"};

// Reading this one also builds the system probe service and both board detections, whichever board
// the application runs on, because the arguments are read before the use case is constructed.
const Provider<const DetectCameraDriverPlatform> detectCameraDriverPlatformProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const DetectCameraDriverPlatform>(
            c.read(cameraDriverSystemProbeServiceProvider), c.read(nvidiaPlatformDetectionServiceProvider),
            c.read(raspberryPiPlatformDetectionServiceProvider));
    },
    "detectCameraDriverPlatformProvider"};

const Provider<const OnlineDriverEnvironmentProbe> onlineDriverEnvironmentProbeProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const OnlineDriverEnvironmentProbe>(
            c.read(processCommandRunnerProvider), c.read(onlineDriverEnvironmentFileReaderProvider));
    },
    "onlineDriverEnvironmentProbeProvider"};

// A family provider passes its key to the factory, here the board family, so the NVIDIA and
// Raspberry Pi dialogs ask for separate sources. Both share the probe and the developer mode
// notifier, since neither of those depends on the key.
const ProviderFamily<OnlineDriverEnvironmentSource, OnlineDriverFamily> onlineDriverEnvironmentProvider{
    [](ProviderContainer& c, const OnlineDriverFamily& family) {
        // The last argument is the address of an object that the container hands out by reference;
        // no ownership goes with it. It is passed for either family, so the source for NVIDIA
        // receives it too.
        return std::make_unique<OnlineDriverEnvironmentSource>(
            family, c.read(onlineDriverEnvironmentProbeProvider), c.read(cameraDriverDeveloperModeProvider),
            &c.read(raspberryPiDriverDemoBoardFamilyProvider));
    },
    "onlineDriverEnvironmentProvider"};

const Provider<const OnlineDriverPackageDownloader> onlineDriverPackageDownloaderProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const OnlineDriverPackageDownloader>(c.read(httpClientProvider),
                                                                     c.read(makerServiceBaseUrlProvider));
    },
    "onlineDriverPackageDownloaderProvider"};

const Provider<const OnlineDriverPackageExtractor> onlineDriverPackageExtractorProvider{
    [](ProviderContainer&) { return std::make_unique<const OnlineDriverPackageExtractor>(); },
    "onlineDriverPackageExtractorProvider"};

// Joins the two stages of package preparation. The downloader depends on the HTTP client and the
// base address, while the extractor needs nothing from the container, so the stages can be
// replaced independently.
const Provider<const PrepareDriverInstallPackage> prepareDriverInstallPackageProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const PrepareDriverInstallPackage>(
            c.read(onlineDriverPackageDownloaderProvider), c.read(onlineDriverPackageExtractorProvider));
    },
    "prepareDriverInstallPackageProvider"};

// Both the installer runner and the process reboot service read this value, so a single override
// redirects both. Overriding only one of those consumers would leave the other on the programs
// from inSystemFolders.
const Provider<const DriverSystemPrograms> driverSystemProgramsProvider{
    [](ProviderContainer&) {
        return std::make_unique<const DriverSystemPrograms>(DriverSystemPrograms::inSystemFolders());
    },
    "driverSystemProgramsProvider"};

const Provider<ShellInstallerRunner> shellInstallerRunnerProvider{
    [](ProviderContainer& c) {
        return std::make_unique<ShellInstallerRunner>(c.read(driverSystemProgramsProvider));
    },
    "shellInstallerRunnerProvider"};

// Takes the runner from its provider instead of creating one. A runner made here would be separate
// from the one other readers of shellInstallerRunnerProvider get, and they would not learn of an
// installer started through this launcher.
const Provider<OnlineDriverInstallerLauncher> onlineDriverInstallerLauncherProvider{
    [](ProviderContainer& c) {
        return std::make_unique<OnlineDriverInstallerLauncher>(c.read(shellInstallerRunnerProvider));
    },
    "onlineDriverInstallerLauncherProvider"};

const Provider<const LaunchOnlineDriverInstaller> launchOnlineDriverInstallerProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const LaunchOnlineDriverInstaller>(
            c.read(onlineDriverInstallerLauncherProvider));
    },
    "launchOnlineDriverInstallerProvider"};

const Provider<SystemRebootService> systemRebootServiceProvider{
    [](ProviderContainer& c) -> std::unique_ptr<SystemRebootService> {
        // The developer mode service wraps the process service and owns it through the unique_ptr.
        // The inner service is built even while developer mode is on, so the choice to reboot is
        // left to the wrapper at the time of the request. The inner one deliberately has no
        // provider of its own here: reading it directly would go around the developer mode check.
        return std::make_unique<DeveloperModeSystemRebootService>(
            c.read(cameraDriverDeveloperModeProvider),
            std::make_unique<ProcessSystemRebootService>(c.read(driverSystemProgramsProvider)));
    },
    "systemRebootServiceProvider"};

const Provider<const OnlineDriverDemoInstallerLauncher> onlineDriverDemoInstallerLauncherProvider{
    [](ProviderContainer&) {
        // With the executable in /opt/app/bin, the launcher gets "/opt/app/bin/data/" followed by
        // the asset folder's name. applicationDirPath needs an existing QCoreApplication, so this
        // provider must not be read before the application object is constructed. Nothing here
        // checks that the folder exists.
        return std::make_unique<const OnlineDriverDemoInstallerLauncher>(
            QCoreApplication::applicationDirPath() + QStringLiteral("/data/") +
            QString::fromLatin1(FileUtils::kAssetFolderName));
    },
    "onlineDriverDemoInstallerLauncherProvider"};

const Provider<const LaunchOnlineDriverDemoInstaller> launchOnlineDriverDemoInstallerProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const LaunchOnlineDriverDemoInstaller>(
            c.read(onlineDriverDemoInstallerLauncherProvider));
    },
    "launchOnlineDriverDemoInstallerProvider"};

const Provider<DriverInstallerLogFolderPicker> driverInstallerLogFolderPickerProvider{
    [](ProviderContainer& c) -> std::unique_ptr<DriverInstallerLogFolderPicker> {
        // Receives the container itself rather than values read from it, unlike the other
        // factories, so what the picker depends on cannot be seen from this definition.
        return std::make_unique<FilePickerDriverInstallerLogFolderPicker>(c);
    },
    "driverInstallerLogFolderPickerProvider"};

// Depends on the picker's interface only, so an export can run without a dialog once the picker's
// provider is overridden.
const Provider<const DriverInstallerLogExporter> driverInstallerLogExporterProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const DriverInstallerLogExporter>(
            c.read(driverInstallerLogFolderPickerProvider));
    },
    "driverInstallerLogExporterProvider"};

}  // namespace zv
