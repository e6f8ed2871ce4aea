#pragma once

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "features/camera_driver/domain/entities/online_driver_family.h"

namespace zv {

class DriverRegistryApiClient;
class DriverRegistryRepository;
class LoadDriverCatalog;
class ResolveDriverInstallation;
class OnlineDriverSelectionNormalizer;
class DriverResolutionSelectionMapper;
class OnlineDriverInstallerOptionsMapper;
class ProcessCommandRunner;
class OnlineDriverEnvironmentFileReader;
class CameraDriverSystemProbeService;
class NvidiaPlatformDetectionService;
class RaspberryPiPlatformDetectionService;
class DetectCameraDriverPlatform;
class OnlineDriverEnvironmentProbe;
class OnlineDriverEnvironmentSource;
class OnlineDriverPackageDownloader;
class OnlineDriverPackageExtractor;
class PrepareDriverInstallPackage;
struct DriverSystemPrograms;
class ShellInstallerRunner;
class OnlineDriverInstallerLauncher;
class LaunchOnlineDriverInstaller;
class SystemRebootService;
class OnlineDriverDemoInstallerLauncher;
class LaunchOnlineDriverDemoInstaller;
class DriverInstallerLogFolderPicker;
class DriverInstallerLogExporter;

// Developer mode as driver installation sees it (demonstration platforms and environments); the
// application drives it from its switch.
class CameraDriverDeveloperModeNotifier : public StateNotifier<bool> {
public:
    explicit CameraDriverDeveloperModeNotifier(bool enabled = false) : StateNotifier<bool>(enabled) {}
    void setEnabled(bool enabled) { setState(enabled); }
};
// Shared with the probes' providers and views that listen to it.
extern const Provider<CameraDriverDeveloperModeNotifier> cameraDriverDeveloperModeProvider;

// The registry client over the shared HTTP client, at the maker services' base address.
extern const Provider<DriverRegistryApiClient> driverRegistryApiClientProvider;
extern const Provider<DriverRegistryRepository> driverRegistryRepositoryProvider;
extern const Provider<const LoadDriverCatalog> loadDriverCatalogProvider;
extern const Provider<const ResolveDriverInstallation> resolveDriverInstallationProvider;

// The stateless mappers of the user's driver choice.
extern const Provider<const OnlineDriverSelectionNormalizer> onlineDriverSelectionNormalizerProvider;
extern const Provider<const DriverResolutionSelectionMapper> driverResolutionSelectionMapperProvider;
extern const Provider<const OnlineDriverInstallerOptionsMapper> onlineDriverInstallerOptionsMapperProvider;

// System probes: child processes with a time and output limit, and small system files.
extern const Provider<ProcessCommandRunner> processCommandRunnerProvider;
extern const Provider<const OnlineDriverEnvironmentFileReader> onlineDriverEnvironmentFileReaderProvider;

// The installer dialog's platform detection.
extern const Provider<const CameraDriverSystemProbeService> cameraDriverSystemProbeServiceProvider;
extern const Provider<const NvidiaPlatformDetectionService> nvidiaPlatformDetectionServiceProvider;
extern const Provider<const RaspberryPiPlatformDetectionService> raspberryPiPlatformDetectionServiceProvider;
extern const Provider<const DetectCameraDriverPlatform> detectCameraDriverPlatformProvider;

// The online driver dialog's board environment, probed once per family and kept; probed again after
// developer mode was switched.
extern const Provider<const OnlineDriverEnvironmentProbe> onlineDriverEnvironmentProbeProvider;
extern const ProviderFamily<OnlineDriverEnvironmentSource, OnlineDriverFamily>
    onlineDriverEnvironmentProvider;

// Download, check and unpacking of driver packages.
extern const Provider<const OnlineDriverPackageDownloader> onlineDriverPackageDownloaderProvider;
extern const Provider<const OnlineDriverPackageExtractor> onlineDriverPackageExtractorProvider;
extern const Provider<const PrepareDriverInstallPackage> prepareDriverInstallPackageProvider;

// The privileged programs by absolute path; tests and demonstrations override it with stand-ins.
extern const Provider<const DriverSystemPrograms> driverSystemProgramsProvider;
// The installer run as root through pkexec: one runner for the run, so an installer still running
// when the window closes is noted.
extern const Provider<ShellInstallerRunner> shellInstallerRunnerProvider;
extern const Provider<OnlineDriverInstallerLauncher> onlineDriverInstallerLauncherProvider;
extern const Provider<const LaunchOnlineDriverInstaller> launchOnlineDriverInstallerProvider;
// Nothing while developer mode is on, "sudo -n reboot" or "systemctl reboot" otherwise.
extern const Provider<SystemRebootService> systemRebootServiceProvider;
// Developer mode's demonstration installer over the application's assets.
extern const Provider<const OnlineDriverDemoInstallerLauncher> onlineDriverDemoInstallerLauncherProvider;
extern const Provider<const LaunchOnlineDriverDemoInstaller> launchOnlineDriverDemoInstallerProvider;
// Export of installer logs through the application's folder picker.
extern const Provider<DriverInstallerLogFolderPicker> driverInstallerLogFolderPickerProvider;
extern const Provider<const DriverInstallerLogExporter> driverInstallerLogExporterProvider;

}  // namespace zv
