#include "features/recondition_tool/di/recondition_providers.h"

#include "core/di/core_providers.h"
#include "core/events/event_bus.h"
#include "features/firmware_management/data/datasources/firmware_api_datasource.h"
#include "features/firmware_management/di/firmware_providers.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/recondition_tool/data/datasources/native_usb_device_datasource.h"
#include "features/recondition_tool/data/repositories/device_repository_impl.h"
#include "features/recondition_tool/data/repositories/firmware_repository_impl.h"
#include "features/recondition_tool/data/services/bundled_recondition_firmware_source.h"
#include "features/recondition_tool/data/services/online_recondition_firmware_source.h"
#include "features/recondition_tool/data/services/recondition_device_session_service.h"
#include "features/recondition_tool/data/services/recondition_firmware_cache_store.h"
#include "features/recondition_tool/data/services/recondition_firmware_downloads.h"
#include "features/recondition_tool/data/services/recondition_firmware_resolver_impl.h"
#include "features/recondition_tool/domain/services/recondition_camera_series_policy.h"
#include "features/recondition_tool/domain/usecases/recondition_phase_usecases.h"
#include "features/recondition_tool/domain/usecases/scan_for_device_usecase.h"
#include "features/recondition_tool/presentation/providers/recondition_notifier.h"
#include "plugwatch/plugwatch.h"

namespace zv {

namespace {

ReconditionFirmwareMode modeOf(bool developer) {
    return developer ? ReconditionFirmwareMode::developer : ReconditionFirmwareMode::normal;
}

QCoro::Task<int> countBootDevices(std::shared_ptr<Plugwatch> plugwatch) {
    auto listing = plugwatch->listDevices();
    const QList<UsbDeviceInfo> devices = co_await std::move(listing);
    int count = 0;
    for (const UsbDeviceInfo& d : NativeUsbDeviceDatasourceImpl::cypressDevices(devices)) {
        if (NativeUsbDeviceDatasourceImpl::classify(d)) ++count;
    }
    co_return count;
}

}  // namespace

const Provider<NativeUsbDeviceDatasource> nativeUsbDeviceDatasourceProvider{
    [](ProviderContainer& c) -> std::shared_ptr<NativeUsbDeviceDatasource> {
        return std::make_shared<NativeUsbDeviceDatasourceImpl>(c.readShared(plugwatchProvider));
    },
    "nativeUsbDeviceDatasourceProvider"};

const Provider<DeviceRepository> deviceRepositoryProvider{
    [](ProviderContainer& c) -> std::shared_ptr<DeviceRepository> {
        return std::make_shared<DeviceRepositoryImpl>(c.readShared(quorbelDeviceDatasourceProvider),
                                                      c.readShared(nativeUsbDeviceDatasourceProvider));
    },
    "deviceRepositoryProvider"};

const Provider<ScanForDeviceUseCase> scanForDeviceUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_shared<ScanForDeviceUseCase>(c.readShared(deviceRepositoryProvider),
                                                      c.read(eventBusProvider));
    },
    "scanForDeviceUseCaseProvider"};

const Provider<ReconditionFirmwareModeNotifier> reconditionFirmwareModeProvider{
    [](ProviderContainer& c) {
        auto* developer = &c.read(firmwareDeveloperModeProvider);
        auto mode = std::make_shared<ReconditionFirmwareModeNotifier>(modeOf(developer->state()));
        ReconditionFirmwareModeNotifier* raw = mode.get();
        developer->listen(raw, [raw](const bool&, const bool& next) { raw->set(modeOf(next)); });
        return mode;
    },
    "reconditionFirmwareModeProvider"};

const Provider<const ReconditionCameraSeriesPolicy> reconditionCameraSeriesPolicyProvider{
    [](ProviderContainer&) { return std::make_shared<const ReconditionCameraSeriesPolicy>(); },
    "reconditionCameraSeriesPolicyProvider"};

const Provider<const BundledReconditionFirmwareSource> bundledReconditionFirmwareSourceProvider{
    [](ProviderContainer& c) {
        return std::make_shared<const BundledReconditionFirmwareSource>(
            c.readShared(reconditionCameraSeriesPolicyProvider));
    },
    "bundledReconditionFirmwareSourceProvider"};

const Provider<const ReconditionFirmwareCacheStore> reconditionFirmwareCacheStoreProvider{
    [](ProviderContainer&) { return std::make_shared<const ReconditionFirmwareCacheStore>(); },
    "reconditionFirmwareCacheStoreProvider"};

const Provider<ReconditionFirmwareDownloads> reconditionFirmwareDownloadsProvider{
    [](ProviderContainer&) { return std::make_shared<ReconditionFirmwareDownloads>(); },
    "reconditionFirmwareDownloadsProvider"};

const Provider<OnlineReconditionFirmwareSource> onlineReconditionFirmwareSourceProvider{
    [](ProviderContainer& c) {
        return std::make_shared<OnlineReconditionFirmwareSource>(
            c.read(firmwareApiDatasourceProvider), c.read(reconditionFirmwareCacheStoreProvider),
            c.read(reconditionCameraSeriesPolicyProvider), &c.read(reconditionFirmwareDownloadsProvider));
    },
    "onlineReconditionFirmwareSourceProvider"};

const Provider<ReconditionFirmwareResolver> reconditionFirmwareResolverProvider{
    [](ProviderContainer& c) -> std::shared_ptr<ReconditionFirmwareResolver> {
        std::weak_ptr<ReconditionFirmwareModeNotifier> mode = c.readShared(reconditionFirmwareModeProvider);
        return std::make_shared<ReconditionFirmwareResolverImpl>(
            c.readShared(quorbelDeviceDatasourceProvider),
            [mode] {
                const auto m = mode.lock();
                return m ? m->state() : ReconditionFirmwareMode::normal;
            },
            c.readShared(onlineReconditionFirmwareSourceProvider),
            c.readShared(bundledReconditionFirmwareSourceProvider),
            c.readShared(reconditionCameraSeriesPolicyProvider));
    },
    "reconditionFirmwareResolverProvider"};

const Provider<ReconditionDeviceSessionService> reconditionDeviceSessionServiceProvider{
    [](ProviderContainer& c) {
        std::shared_ptr<Plugwatch> plugwatch = c.readShared(plugwatchProvider);
        return std::make_shared<ReconditionDeviceSessionService>(
            c.readShared(quorbelDeviceDatasourceProvider),
            [plugwatch] { return countBootDevices(plugwatch); });
    },
    "reconditionDeviceSessionServiceProvider"};

const Provider<ReconditionFirmwareTestModeNotifier> reconditionFirmwareTestModeProvider{
    [](ProviderContainer&) { return std::make_shared<ReconditionFirmwareTestModeNotifier>(); },
    "reconditionFirmwareTestModeProvider"};

const Provider<ReconditionMainCameraRelease> reconditionMainCameraReleaseProvider{
    [](ProviderContainer&) { return std::make_shared<ReconditionMainCameraRelease>(); },
    "reconditionMainCameraReleaseProvider"};

namespace recondition {
const Provider<FirmwareRepository> firmwareRepositoryProvider{
    [](ProviderContainer& c) -> std::shared_ptr<FirmwareRepository> {
        std::weak_ptr<ReconditionFirmwareTestModeNotifier> testMode =
            c.readShared(reconditionFirmwareTestModeProvider);
        return std::make_shared<FirmwareRepositoryImpl>(
            c.readShared(quorbelDeviceDatasourceProvider), c.readShared(reconditionFirmwareResolverProvider),
            c.readShared(reconditionDeviceSessionServiceProvider), [testMode] {
                const auto flag = testMode.lock();
                return flag && flag->state();
            });
    },
    "firmwareRepositoryProvider"};
}  // namespace recondition

const Provider<StartUsbFirmwareUpdateUseCase> startFirmwareUpdateUseCaseProvider{
    [](ProviderContainer& c) {
        std::weak_ptr<ReconditionMainCameraRelease> slot = c.readShared(reconditionMainCameraReleaseProvider);
        return std::make_shared<StartUsbFirmwareUpdateUseCase>(
            c.readShared(recondition::firmwareRepositoryProvider), c.read(eventBusProvider),
            [slot]() -> QCoro::Task<> {
                const auto s = slot.lock();
                if (s && s->release) return s->release();
                return []() -> QCoro::Task<> { co_return; }();
            },
            c.read(firmwareFlashStepLimitProvider));
    },
    "startFirmwareUpdateUseCaseProvider"};

const Provider<StartSensorFirmwareUpdateUseCase> startSensorFirmwareUpdateUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_shared<StartSensorFirmwareUpdateUseCase>(
            c.readShared(recondition::firmwareRepositoryProvider), c.read(eventBusProvider),
            StartSensorFirmwareUpdateUseCase::kAfterPreFlashMs, c.read(firmwareFlashStepLimitProvider));
    },
    "startSensorFirmwareUpdateUseCaseProvider"};

const Provider<ReconnectDeviceUseCase> reconnectDeviceUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_shared<ReconnectDeviceUseCase>(c.readShared(deviceRepositoryProvider),
                                                        c.readShared(recondition::firmwareRepositoryProvider),
                                                        c.read(eventBusProvider));
    },
    "reconnectDeviceUseCaseProvider"};

std::shared_ptr<ReconditionNotifier> ReconditionNotifierHost::acquire() {
    if (auto alive = current_.lock()) return alive;
    ProviderContainer* c = &container_;
    ReconditionNotifierDependencies deps;
    deps.bus = &container_.read(eventBusProvider);
    // The use cases are read at the moment of use.
    deps.scan = [c] { return c->read(scanForDeviceUseCaseProvider)(); };
    deps.startUsbUpdate = [c](DeviceType t, CameraSeries s) {
        return c->read(startFirmwareUpdateUseCaseProvider)(t, s);
    };
    deps.reconnect = [c] { return c->read(reconnectDeviceUseCaseProvider)(); };
    deps.startSensorUpdate = [c](DeviceType t, CameraSeries s) {
        return c->read(startSensorFirmwareUpdateUseCaseProvider)(t, s);
    };
    auto notifier = std::make_shared<ReconditionNotifier>(std::move(deps));
    current_ = notifier;
    return notifier;
}

const Provider<ReconditionNotifierHost> reconditionNotifierProvider{
    [](ProviderContainer& c) { return std::make_shared<ReconditionNotifierHost>(c); },
    "reconditionNotifierProvider"};

}  // namespace zv
