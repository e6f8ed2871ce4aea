#pragma once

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
class ReconditionFirmwareResolver;
class ReconditionDeviceSessionService;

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
extern const Provider<OnlineReconditionFirmwareSource> onlineReconditionFirmwareSourceProvider;
// Reads the mode at every look-up, so switching developer mode needs no rebuild.
extern const Provider<ReconditionFirmwareResolver> reconditionFirmwareResolverProvider;
// Handle and camera sequences of the flashing flows; counts boot devices through plugwatch.
extern const Provider<ReconditionDeviceSessionService> reconditionDeviceSessionServiceProvider;

}  // namespace zv
