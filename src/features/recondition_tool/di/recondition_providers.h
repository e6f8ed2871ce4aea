#pragma once

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "features/recondition_tool/domain/entities/recondition_firmware.h"

namespace zv {

class DeviceRepository;
class NativeUsbDeviceDatasource;
class ScanForDeviceUseCase;
class ReconditionCameraSeriesPolicy;
class BundledReconditionFirmwareSource;
class ReconditionFirmwareCacheStore;
class OnlineReconditionFirmwareSource;
class ReconditionFirmwareDownloads;
class ReconditionFirmwareResolver;
class ReconditionDeviceSessionService;
class StartUsbFirmwareUpdateUseCase;
class StartSensorFirmwareUpdateUseCase;
class ReconnectDeviceUseCase;
class ReconditionNotifier;
namespace recondition {
class FirmwareRepository;
}

// Developer mode as the recondition firmware sees it: the beta channel while it is on.
class ReconditionFirmwareModeNotifier : public StateNotifier<ReconditionFirmwareMode> {
public:
    explicit ReconditionFirmwareModeNotifier(ReconditionFirmwareMode mode = ReconditionFirmwareMode::normal)
        : StateNotifier<ReconditionFirmwareMode>(mode) {}
    void set(ReconditionFirmwareMode mode) { setState(mode); }
};

extern const Provider<NativeUsbDeviceDatasource> nativeUsbDeviceDatasourceProvider;
extern const Provider<DeviceRepository> deviceRepositoryProvider;
extern const Provider<ScanForDeviceUseCase> scanForDeviceUseCaseProvider;

// Follows firmwareDeveloperModeProvider.
extern const Provider<ReconditionFirmwareModeNotifier> reconditionFirmwareModeProvider;
extern const Provider<const ReconditionCameraSeriesPolicy> reconditionCameraSeriesPolicyProvider;
extern const Provider<const BundledReconditionFirmwareSource> bundledReconditionFirmwareSourceProvider;
extern const Provider<const ReconditionFirmwareCacheStore> reconditionFirmwareCacheStoreProvider;
// The catalogue downloads under way, for the screen's "Cancel download"; lives for the run.
extern const Provider<ReconditionFirmwareDownloads> reconditionFirmwareDownloadsProvider;
extern const Provider<OnlineReconditionFirmwareSource> onlineReconditionFirmwareSourceProvider;
// Reads the mode at every look-up, so switching developer mode needs no rebuild.
extern const Provider<ReconditionFirmwareResolver> reconditionFirmwareResolverProvider;
// Handle and camera sequences of the flashing flows; counts boot devices through plugwatch.
extern const Provider<ReconditionDeviceSessionService> reconditionDeviceSessionServiceProvider;

// When true, the camera flashes are simulated (the boot-loader ones never are). Nothing in the
// application turns it on.
class ReconditionFirmwareTestModeNotifier : public StateNotifier<bool> {
public:
    ReconditionFirmwareTestModeNotifier() : StateNotifier<bool>(false) {}
    void set(bool on) { setState(on); }
};
extern const Provider<ReconditionFirmwareTestModeNotifier> reconditionFirmwareTestModeProvider;

// Releases the camera the main preview holds before a USB phase; the application fills it (the
// main camera selection sits above this feature). Empty: nothing to release.
struct ReconditionMainCameraRelease {
    std::function<QCoro::Task<>()> release;
};
extern const Provider<ReconditionMainCameraRelease> reconditionMainCameraReleaseProvider;

extern const Provider<StartUsbFirmwareUpdateUseCase> startFirmwareUpdateUseCaseProvider;
extern const Provider<StartSensorFirmwareUpdateUseCase> startSensorFirmwareUpdateUseCaseProvider;
extern const Provider<ReconnectDeviceUseCase> reconnectDeviceUseCaseProvider;

// One notifier per open recondition screen: created for the first screen that asks, released with
// the last one that holds it.
class ReconditionNotifierHost {
public:
    explicit ReconditionNotifierHost(ProviderContainer& container) : container_(container) {}
    // shared: a handle held by each screen.
    std::shared_ptr<ReconditionNotifier> acquire();
    bool isAlive() const { return !current_.expired(); }

private:
    ProviderContainer& container_;
    std::weak_ptr<ReconditionNotifier> current_;
};
extern const Provider<ReconditionNotifierHost> reconditionNotifierProvider;

namespace recondition {
// The recondition tool's own firmware repository (not the firmware management one).
extern const Provider<FirmwareRepository> firmwareRepositoryProvider;
}  // namespace recondition

}  // namespace zv
