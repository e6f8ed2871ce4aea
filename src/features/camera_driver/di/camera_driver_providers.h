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

}  // namespace zv
