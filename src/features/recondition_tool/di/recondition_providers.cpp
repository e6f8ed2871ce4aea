/*
 * Wires the recondition feature together. Each provider holds a function that builds one object,
 * reading what that object depends on from the container. Control later runs the other way: the
 * notifier calls a use case, which works through the device or firmware repository, and the
 * firmware repository relies on the resolver, the session service and the camera datasource.
 * Settings that can change while the program runs, such as the developer and test modes or the
 * camera release hook, are handed over as functions and not as values. Borrowed references make it
 * necessary for the container to outlive what it built.
 */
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

// Counts the devices that pass both filters: the listing is narrowed first, and classify then has
// to recognise what is left. The pointer is taken by value so that the watcher survives the wait
// for the listing, even if its other owners let go.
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

// Takes shared ownership of the watcher, unlike the plain references handed out by most providers
// here, so the datasource keeps it alive for itself.
const Provider<NativeUsbDeviceDatasource> nativeUsbDeviceDatasourceProvider{
    [](ProviderContainer& c) -> std::unique_ptr<NativeUsbDeviceDatasource> {
        return std::make_unique<NativeUsbDeviceDatasourceImpl>(c.readShared(plugwatchProvider));
    },
    "nativeUsbDeviceDatasourceProvider"};

const Provider<DeviceRepository> deviceRepositoryProvider{
    [](ProviderContainer& c) -> std::unique_ptr<DeviceRepository> {
        return std::make_unique<DeviceRepositoryImpl>(c.read(quorbelDeviceDatasourceProvider),
                                                      c.read(nativeUsbDeviceDatasourceProvider));
    },
    "deviceRepositoryProvider"};

const Provider<ScanForDeviceUseCase> scanForDeviceUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<ScanForDeviceUseCase>(c.read(deviceRepositoryProvider),
                                                      c.read(eventBusProvider));
    },
    "scanForDeviceUseCaseProvider"};

// Follows the firmware screen's developer switch. The current state gives the first value and the
// listener passes on later changes; without the first step a switch that was already on would be
// missed until it moved again.
const Provider<ReconditionFirmwareModeNotifier> reconditionFirmwareModeProvider{
    [](ProviderContainer& c) {
        auto* developer = &c.read(firmwareDeveloperModeProvider);
        auto mode = std::make_unique<ReconditionFirmwareModeNotifier>(modeOf(developer->state()));
        // Stays valid after the return, since handing over the unique_ptr moves the pointer and
        // not the notifier.
        ReconditionFirmwareModeNotifier* raw = mode.get();
        developer->listen(raw, [raw](const bool&, const bool& next) { raw->set(modeOf(next)); });
        return mode;
    },
    "reconditionFirmwareModeProvider"};

const Provider<const ReconditionCameraSeriesPolicy> reconditionCameraSeriesPolicyProvider{
    [](ProviderContainer&) { return std::make_unique<const ReconditionCameraSeriesPolicy>(); },
    "reconditionCameraSeriesPolicyProvider"};

const Provider<const BundledReconditionFirmwareSource> bundledReconditionFirmwareSourceProvider{
    [](ProviderContainer& c) {
        return std::make_unique<const BundledReconditionFirmwareSource>(
            c.read(reconditionCameraSeriesPolicyProvider));
    },
    "bundledReconditionFirmwareSourceProvider"};

// Built with the default root function, which is not called here. Creating the store therefore
// works without HOME; only caching an artifact needs it.
const Provider<const ReconditionFirmwareCacheStore> reconditionFirmwareCacheStoreProvider{
    [](ProviderContainer&) { return std::make_unique<const ReconditionFirmwareCacheStore>(); },
    "reconditionFirmwareCacheStoreProvider"};

// The registry has a provider of its own because two sides need the same instance: the online
// source, which receives it below, and whoever shows or cancels the downloads.
const Provider<ReconditionFirmwareDownloads> reconditionFirmwareDownloadsProvider{
    [](ProviderContainer&) { return std::make_unique<ReconditionFirmwareDownloads>(); },
    "reconditionFirmwareDownloadsProvider"};

// Reads the same policy provider as the bundled source and the resolver, so that all three judge a
// camera series by the same rules.
const Provider<OnlineReconditionFirmwareSource> onlineReconditionFirmwareSourceProvider{
    [](ProviderContainer& c) {
        return std::make_unique<OnlineReconditionFirmwareSource>(
            c.read(firmwareApiDatasourceProvider), c.read(reconditionFirmwareCacheStoreProvider),
            c.read(reconditionCameraSeriesPolicyProvider), &c.read(reconditionFirmwareDownloadsProvider));
    },
    "onlineReconditionFirmwareSourceProvider"};

const Provider<ReconditionFirmwareResolver> reconditionFirmwareResolverProvider{
    [](ProviderContainer& c) -> std::unique_ptr<ReconditionFirmwareResolver> {
        // Borrowed: the mode lives for the run.
        const ReconditionFirmwareModeNotifier* mode = &c.read(reconditionFirmwareModeProvider);
        // The mode goes in as a function, so a switch takes effect with the next resolution and
        // the resolver need not be rebuilt. The timeout for the product query is left at its
        // default.
        return std::make_unique<ReconditionFirmwareResolverImpl>(
            c.read(quorbelDeviceDatasourceProvider), [mode] { return mode->state(); },
            c.read(onlineReconditionFirmwareSourceProvider), c.read(bundledReconditionFirmwareSourceProvider),
            c.read(reconditionCameraSeriesPolicyProvider));
    },
    "reconditionFirmwareResolverProvider"};

// The session service gets the boot device count as a function, which keeps it free of USB listing
// code. The lambda owns a share of the watcher and gives each count another, so a count still
// running does not depend on the service.
const Provider<ReconditionDeviceSessionService> reconditionDeviceSessionServiceProvider{
    [](ProviderContainer& c) {
        std::shared_ptr<Plugwatch> plugwatch = c.readShared(plugwatchProvider);
        return std::make_unique<ReconditionDeviceSessionService>(
            c.read(quorbelDeviceDatasourceProvider), [plugwatch] { return countBootDevices(plugwatch); });
    },
    "reconditionDeviceSessionServiceProvider"};

const Provider<ReconditionFirmwareTestModeNotifier> reconditionFirmwareTestModeProvider{
    [](ProviderContainer&) { return std::make_unique<ReconditionFirmwareTestModeNotifier>(); },
    "reconditionFirmwareTestModeProvider"};

const Provider<ReconditionMainCameraRelease> reconditionMainCameraReleaseProvider{
    [](ProviderContainer&) { return std::make_unique<ReconditionMainCameraRelease>(); },
    "reconditionMainCameraReleaseProvider"};

namespace recondition {
// The test mode is asked through the pointer at the time of use, so turning it on or off reaches a
// repository that already exists. The notifier behind the pointer is borrowed and must outlive the
// repository.
const Provider<FirmwareRepository> firmwareRepositoryProvider{
    [](ProviderContainer& c) -> std::unique_ptr<FirmwareRepository> {
        const ReconditionFirmwareTestModeNotifier* testMode = &c.read(reconditionFirmwareTestModeProvider);
        return std::make_unique<FirmwareRepositoryImpl>(
            c.read(quorbelDeviceDatasourceProvider), c.read(reconditionFirmwareResolverProvider),
            c.read(reconditionDeviceSessionServiceProvider), [testMode] { return testMode->state(); });
    },
    "firmwareRepositoryProvider"};
}  // namespace recondition

// The hook that frees the main camera is looked up in its slot on each call, not when the use case
// is built, so it can be set or replaced later.
const Provider<StartUsbFirmwareUpdateUseCase> startFirmwareUpdateUseCaseProvider{
    [](ProviderContainer& c) {
        const ReconditionMainCameraRelease* slot = &c.read(reconditionMainCameraReleaseProvider);
        return std::make_unique<StartUsbFirmwareUpdateUseCase>(
            c.read(recondition::firmwareRepositoryProvider), c.read(eventBusProvider),
            [slot]() -> QCoro::Task<> {
                if (slot->release) return slot->release();
                // With no hook set, a task that finishes at once takes its place, and the use case
                // can await the result in either case. The lambda captures nothing, which matters
                // because it is destroyed before the task it returned.
                return []() -> QCoro::Task<> { co_return; }();
            },
            c.read(firmwareFlashStepLimitProvider));
    },
    "startFirmwareUpdateUseCaseProvider"};

// Shares the firmware repository and the step limit provider with the USB update above, so both
// updates work on the same session and under the same limit.
const Provider<StartSensorFirmwareUpdateUseCase> startSensorFirmwareUpdateUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<StartSensorFirmwareUpdateUseCase>(
            c.read(recondition::firmwareRepositoryProvider), c.read(eventBusProvider),
            StartSensorFirmwareUpdateUseCase::kAfterPreFlashMs, c.read(firmwareFlashStepLimitProvider));
    },
    "startSensorFirmwareUpdateUseCaseProvider"};

// The only use case here that needs both repositories: one for the device, one for the firmware
// side.
const Provider<ReconnectDeviceUseCase> reconnectDeviceUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<ReconnectDeviceUseCase>(c.read(deviceRepositoryProvider),
                                                        c.read(recondition::firmwareRepositoryProvider),
                                                        c.read(eventBusProvider));
    },
    "reconnectDeviceUseCaseProvider"};

// Hands out one notifier for as long as somebody holds it. The host keeps only a weak reference,
// so the notifier goes with its last holder and the next call builds a fresh one with fresh state.
std::shared_ptr<ReconditionNotifier> ReconditionNotifierHost::acquire() {
    if (auto alive = current_.lock()) return alive;
    // The functions below keep this pointer, so the container has to outlive the notifier and not
    // just this call. Capturing it directly also leaves them independent of the host.
    ProviderContainer* c = &container_;
    ReconditionNotifierDependencies deps;
    // Read right away, unlike the use cases, since the notifier takes the bus as a plain pointer.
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
    // Without this the next call would find nothing to share and build a second notifier beside
    // the first.
    current_ = notifier;
    return notifier;
}

// The provider holds the host, not the notifier: keeping the notifier here would stop it from
// ending with its last user.
const Provider<ReconditionNotifierHost> reconditionNotifierProvider{
    [](ProviderContainer& c) { return std::make_unique<ReconditionNotifierHost>(c); },
    "reconditionNotifierProvider"};

}  // namespace zv
