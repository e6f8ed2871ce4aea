/*
 * Creates the batch update notifier on demand, shares it among its watchers and wires it to the
 * container's services. The host hands out pointers that keep a whole Instance alive: the
 * notifier, its hold on device discovery and its link to the set of cameras being flashed.
 * create() configures and builds the notifier before connecting it to the device list, and each
 * state change is then mirrored into the flashing set. Destroying the instance undoes this and
 * empties that set.
 */
#include "features/multi_firmwares_update/presentation/providers/multi_firmwares_update_providers.h"

#include "core/di/core_providers.h"
#include "core/di/watch_token.h"
#include "features/firmware_management/di/firmware_providers.h"
#include "features/firmware_management/presentation/providers/firmware_local_camera_context_notifier.h"
#include "features/local_camera/presentation/providers/quorbel_device_scan_provider.h"
#include "features/main_camera/presentation/providers/camera_information_notifier.h"
#include "features/multi_firmwares_update/data/services/multi_firmware_local_camera_preparer.h"
#include "features/multi_firmwares_update/di/multi_firmware_providers.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_session_store.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_update_planner.h"
#include "features/multi_firmwares_update/domain/usecases/prepare_multi_firmware_camera_usecase.h"
#include "features/multi_firmwares_update/domain/usecases/run_multi_firmware_update_batch_usecase.h"
#include "features/multi_firmwares_update/presentation/providers/multi_firmwares_update_notifier.h"

namespace zv {

const Provider<MultiFirmwaresUpdateNotifierHost> multiFirmwaresUpdateNotifierProvider{
    [](ProviderContainer& c) { return std::make_unique<MultiFirmwaresUpdateNotifierHost>(c); },
    "multiFirmwaresUpdateNotifierProvider"};

const Provider<MultiFirmwareFlashingCamerasNotifier> multiFirmwareFlashingCamerasProvider{
    [](ProviderContainer&) { return std::make_unique<MultiFirmwareFlashingCamerasNotifier>(); },
    "multiFirmwareFlashingCamerasProvider"};

namespace {
// Queued cameras count as well as running ones, since the batch is still going to flash them.
// Outside an active batch the set is empty, whatever status the rows kept from the last run.
QSet<QString> flashingCamerasOf(const MultiFirmwaresUpdateState& state) {
    QSet<QString> paths;
    if (!state.isBatchActive()) return paths;
    for (const auto& row : state.rows) {
        if (row.taskStatus == MultiFirmwareTaskStatus::queued ||
            row.taskStatus == MultiFirmwareTaskStatus::running) {
            paths.insert(row.devicePath);
        }
    }
    return paths;
}
}  // namespace

// Groups everything that must live and end together with the notifier, so that one shared owner
// covers all of it.
struct MultiFirmwaresUpdateNotifierHost::Instance {
    std::unique_ptr<MultiFirmwaresUpdateNotifier> notifier = std::make_unique<MultiFirmwaresUpdateNotifier>();
    // Keeps the discovery polling running while the screen's state lives.
    WatchToken discoveryWatch;
    // shared: set while a batch runs, so that the batch survives its last screen.
    std::shared_ptr<Instance> keepAlive;
    // Borrowed: it lives for the run.
    MultiFirmwareFlashingCamerasNotifier* flashing = nullptr;

    // Discovery is let go first, then the notifier is disposed while it still exists, as the
    // members are destroyed only after this body. Emptying the set last leaves no camera marked as
    // flashing once the instance is gone.
    ~Instance() {
        discoveryWatch.reset();
        notifier->dispose();
        if (flashing) flashing->setDevicePaths({});
    }
};

MultiFirmwaresUpdateNotifierHost::~MultiFirmwaresUpdateNotifierHost() = default;

std::shared_ptr<MultiFirmwaresUpdateNotifier> MultiFirmwaresUpdateNotifierHost::watch() {
    std::shared_ptr<Instance> instance = live_.watch([this] { return create(); });
    // An aliasing pointer: it points to the notifier but shares ownership of the instance, so a
    // caller holding just the notifier keeps the discovery watch alive too.
    return std::shared_ptr<MultiFirmwaresUpdateNotifier>(instance, instance->notifier.get());
}

std::shared_ptr<MultiFirmwaresUpdateNotifierHost::Instance> MultiFirmwaresUpdateNotifierHost::create() {
    auto instance = std::make_shared<Instance>();
    // The batch hooks get a weak pointer because the instance owns the notifier that stores them.
    // A strong one would form a cycle, and the instance would never be destroyed.
    std::weak_ptr<Instance> weak = instance;
    MultiFirmwaresUpdateNotifier* notifier = instance->notifier.get();
    // Borrowed: they live for the run, longer than any instance of the screen's state.
    auto& devices = container_.read(quorbelDiscoveredDeviceListProvider);
    auto* developer = &container_.read(firmwareDeveloperModeProvider);
    auto* camera = &container_.read(cameraInformationNotifierProvider);
    auto* flashing = &container_.read(multiFirmwareFlashingCamerasProvider);
    instance->flashing = flashing;

    MultiFirmwaresUpdateDependencies deps;
    deps.readDeveloperMode = [developer] { return developer->state(); };
    deps.prepareCameraUseCase = &container_.read(prepareMultiFirmwareCameraUseCaseProvider);
    deps.runBatchUseCase = &container_.read(runMultiFirmwareUpdateBatchUseCaseProvider);
    deps.planner = &container_.read(multiFirmwareUpdatePlannerProvider);
    deps.preparer = &container_.read(multiFirmwareLocalCameraPreparerProvider);
    deps.availabilityGuard = &container_.read(multiFirmwareCameraAvailabilityGuardProvider);
    deps.clearMainCameraSelection = [camera]() { return camera->clearSelection(); };
    deps.onBatchStarted = keepAliveWhileBusy(weak);
    deps.onBatchFinished = releaseKeepAlive(weak);
    deps.eventBus = &container_.read(eventBusProvider);
    // deps is moved from here, so it must be filled completely before this line. The notifier has
    // to be configured and built before followDevices lets devices reach it.
    notifier->configure(std::move(deps));
    notifier->build();

    instance->discoveryWatch = devices.watch();
    notifier->followDevices(devices, {camera}, developer);
    // The set is computed anew on every change, so it empties by itself when the batch ends. The
    // raw notifier pointer is valid in the lambda because Qt drops the connection when the sender
    // is destroyed.
    QObject::connect(notifier, &NotifierBase::changed, flashing,
                     [notifier, f = flashing] { f->setDevicePaths(flashingCamerasOf(notifier->state())); });
    return instance;
}

}  // namespace zv
