/*
 * Wires the real preparer, planner and batch runner to a fake SDK gateway, firmware repository and
 * main preview, so a test can drive a notifier without hardware. addCamera scripts what the
 * gateway and the repository answer, sync hands the resulting device list to the notifier, and
 * runBatch starts a batch and ends its flashes one by one. Cameras and flashedVersions must be in
 * place before the call that reads them. Notifiers made by one harness share its store,
 * repository, guard and event bus, and hold plain pointers into it, so the harness must outlive
 * them.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QMap>
#include <QSet>
#include <QTemporaryDir>

#include "core/events/event_bus.h"
#include "features/firmware_management/domain/services/firmware_update_file_resolver.h"
#include "features/firmware_management/domain/services/firmware_update_pauses.h"
#include "features/firmware_management/domain/usecases/firmware_update_usecases.h"
#include "features/firmware_management/domain/usecases/firmware_usecases.h"
#include "features/multi_firmwares_update/data/services/multi_firmware_local_camera_preparer.h"
#include "features/multi_firmwares_update/domain/events/multi_firmware_activity_events.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_session_store.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_update_planner.h"
#include "features/multi_firmwares_update/domain/usecases/prepare_multi_firmware_camera_usecase.h"
#include "features/multi_firmwares_update/domain/usecases/run_multi_firmware_update_batch_usecase.h"
#include "features/multi_firmwares_update/presentation/providers/multi_firmwares_update_notifier.h"
#include "multi_firmware_test_fakes.h"
#include "support/test_support.h"

namespace zv::test {

// The main preview's camera, as a table of paths with their contexts.
class MultiFwFakeGuard final : public MultiFirmwareCameraAvailabilityGuard {
public:
    QMap<QString, FirmwareLocalCameraContext> owned;
    // Owned, but its context cannot be had.
    QSet<QString> ownedWithoutContext;
    // A path in either table counts as owned, while the context lookup below answers from the
    // first table alone. That is how a test gets a camera that is owned but has no context.
    bool isOwnedByMainSession(const QString& devicePath) const override {
        return owned.contains(devicePath) || ownedWithoutContext.contains(devicePath);
    }
    std::optional<FirmwareLocalCameraContext> mainSessionCameraContext(
        const QString& devicePath) const override {
        // QMap::value would return a default-built context for a missing key, which a caller could
        // not tell from a real one, so absence is checked first.
        if (!owned.contains(devicePath)) return std::nullopt;
        return owned.value(devicePath);
    }
};

// The batch state holder over a scripted SDK gateway and firmware repository, with the real
// preparer, preparation use case, planner and runner. Flashes run until the test ends them.
class MultiFwStateHarness {
public:
    // The default member initialisers have already run, so the body can dereference repo, store
    // and preparer. The resolver in files must be made before run, whose two flash use cases take
    // a reference to it.
    MultiFwStateHarness() {
        const QString folder = downloads.path();
        files = std::make_shared<const FirmwareUpdateFileResolver>(
            *repo, [folder](const QString& name) { return folder + QLatin1Char('/') + name; });
        const FirmwareUpdatePauses none{0, 0, 0, 1, 0};
        prepare = std::make_shared<const PrepareMultiFirmwareCameraUseCase>(
            *preparer, *repo, versions, detail, FirmwareCameraPolicy{}, 3000);
        // The last argument returns a task that finishes at once whatever number it is given, so
        // awaiting it never holds up a batch.
        run = std::make_shared<const RunMultiFirmwareUpdateBatchUseCase>(
            *store, *preparer, std::make_unique<const UpdateUvcFirmwareUseCase>(*repo, *files),
            std::make_unique<const UpdateSensorFirmwareUseCase>(*repo, *files, none),
            MultiFirmwareUpdateSchedulerPolicy{}, 4, 0,
            [](int, QObject*) -> QCoro::Task<void> { co_return; });
        // The handler writes through this, so a harness must not be copied or moved once built.
        // Keeping the shared pointers lets a test inspect the events after the batch.
        bus.on<MultiFirmwareActivityEvent>(
            &bus, [this](const std::shared_ptr<const MultiFirmwareActivityEvent>& e) { activity << e; });
    }

    MultiFirmwaresUpdateDependencies dependencies() {
        MultiFirmwaresUpdateDependencies deps;
        // The flag is read at each call, so a test can change developerMode after the notifier was
        // configured.
        deps.readDeveloperMode = [this] { return developerMode; };
        deps.prepareCameraUseCase = prepare.get();
        deps.runBatchUseCase = run.get();
        deps.planner = &planner;
        deps.preparer = preparer.get();
        deps.availabilityGuard = guard.get();
        // The count and the tables change at the call itself, before the returned task is awaited;
        // from then on the guard reports no camera as owned. The inner coroutine captures nothing,
        // because its lambda object is gone once the statement ends.
        deps.clearMainCameraSelection = [this]() -> QCoro::Task<> {
            ++mainCleared;
            guard->owned.clear();
            guard->ownedWithoutContext.clear();
            return [](int) -> QCoro::Task<> { co_return; }(0);
        };
        deps.onBatchStarted = [this] { ++batchesStarted; };
        deps.onBatchFinished = [this] { ++batchesFinished; };
        deps.eventBus = &bus;
        deps.reopenAttempts = 2;
        deps.reopenRetryDelayMs = 0;
        return deps;
    }

    // configure has to come before build, which throws a StateError without dependencies. A second
    // call gives a notifier with no rows over the same fakes, and over whatever the store already
    // holds.
    std::shared_ptr<MultiFirmwaresUpdateNotifier> makeNotifier() {
        auto n = std::make_shared<MultiFirmwaresUpdateNotifier>();
        n->configure(dependencies());
        n->build();
        return n;
    }

    // A USB (or other) camera with its readings and a stable catalogue of the given versions.
    void addCamera(const QString& name, const QString& path, const QString& uvc, const QString& sensor,
                   const QStringList& uvcOffered, const QStringList& sensorOffered,
                   const QString& interfaceText = QStringLiteral("USB")) {
        // Installed versions are keyed by path and offered ones by name: HZC-AR0234-C on
        // /dev/video0 gives "/dev/video0/uvc" and "HZC-AR0234-C/uvc/stable". Two cameras of one
        // name therefore share a catalogue, and the later call replaces its lists.
        gateway->add(name, path, interfaceText);
        repo->currentVersions.insert(path + QStringLiteral("/uvc"), uvc);
        repo->currentVersions.insert(path + QStringLiteral("/sensor"), sensor);
        repo->catalogue.insert(name + QStringLiteral("/uvc/stable"), uvcOffered);
        repo->catalogue.insert(name + QStringLiteral("/sensor/stable"), sensorOffered);
        repo->catalogue.insert(name + QStringLiteral("/uvc/beta"), {});
        repo->catalogue.insert(name + QStringLiteral("/sensor/beta"), {});
    }

    QList<QuorbelDiscoveredDevice> devices() const {
        QList<QuorbelDiscoveredDevice> list;
        for (int i = 0; i < gateway->discovery.size(); ++i) {
            list << QuorbelDiscoveredDevice::fromDiscoveryText(i, gateway->discovery[i]);
        }
        return list;
    }

    // Applies the gateway's discovery and waits until every camera is prepared.
    bool sync(MultiFirmwaresUpdateNotifier& n, bool refresh = false) {
        // The refresh goes through the developer mode handler, so set developerMode before
        // calling.
        if (refresh) {
            n.handleDeveloperModeChanged(devices());
        } else {
            n.handleDiscoveredDevicesChanged(devices());
        }
        return waitUntil([&] {
            return !n.isSyncRunning() && n.state().discoveryStatus != MultiFirmwareDiscoveryStatus::preparing;
        });
    }

    // Starts a batch and ends each flash as it comes (failing the flashes of failPaths); true once
    // the batch is over.
    bool runBatch(MultiFirmwaresUpdateNotifier& n, const QSet<QString>& failPaths = {},
                  const std::function<void()>& whileRunning = {}) {
        batch = n.startUpdate();
        bool hooked = false;
        while (true) {
            // A rejected batch ends without opening a flash, so waiting for a flash alone would
            // not notice it.
            if (!waitUntil([&] { return repo->openFlashes() > 0 || !n.isBatchInProgress(); })) return false;
            if (repo->openFlashes() == 0) break;
            // The hook runs once, while the first flash is still open, so the batch cannot end
            // underneath it.
            if (whileRunning && !hooked) {
                hooked = true;
                whileRunning();
            }
            for (const auto& f : repo->flashes) {
                if (f.progress.isClosed()) continue;
                const bool fail = failPaths.contains(f.devicePath);
                // The new version is stored before the flash is finished, so a reading taken
                // afterwards finds it. A failed flash leaves the old version in place.
                if (!fail &&
                    flashedVersions.contains(f.devicePath + QLatin1Char('/') + firmwareKindWire(f.kind))) {
                    const QString key = f.devicePath + QLatin1Char('/') + firmwareKindWire(f.kind);
                    repo->currentVersions.insert(key, flashedVersions.value(key));
                }
                repo->finish(f.devicePath, f.kind,
                             fail ? std::optional<QString>(QStringLiteral("flash broke")) : std::nullopt);
                // Finishing a flash can let the batch add another to this list, so the walk stops
                // here and starts afresh after the next wait.
                break;
            }
        }
        return waitUntil([&] { return !n.isBatchInProgress(); });
    }

    QStringList activityNames() const {
        QStringList names;
        for (const auto& e : activity) names << e->typeName();
        return names;
    }

    QTemporaryDir downloads;
    // The order of these members matters: preparer binds references to gateway and store, and
    // versions and detail bind to repo, so each must be declared after what it uses.
    std::shared_ptr<MultiFwGateway> gateway = std::make_shared<MultiFwGateway>();
    std::shared_ptr<MultiFirmwareSessionStore> store = std::make_shared<MultiFirmwareSessionStore>();
    std::shared_ptr<MultiFirmwareLocalCameraPreparer> preparer =
        std::make_shared<MultiFirmwareLocalCameraPreparer>(*gateway, *store);
    std::shared_ptr<MultiFwRepository> repo = std::make_shared<MultiFwRepository>();
    std::shared_ptr<MultiFwFakeGuard> guard = std::make_shared<MultiFwFakeGuard>();
    std::shared_ptr<const FirmwareUpdateFileResolver> files;
    const GetFirmwareVersionsUseCase versions{*repo};
    const GetFirmwareVersionDetailUseCase detail{*repo};
    const MultiFirmwareUpdatePlanner planner{};
    std::shared_ptr<const PrepareMultiFirmwareCameraUseCase> prepare;
    std::shared_ptr<const RunMultiFirmwareUpdateBatchUseCase> run;
    EventBus bus;
    QList<std::shared_ptr<const MultiFirmwareActivityEvent>> activity;
    // What a camera reports after a flash of "<path>/<kind>" ends; unchanged when absent.
    QMap<QString, QString> flashedVersions;
    bool developerMode = false;
    int mainCleared = 0;
    int batchesStarted = 0;
    int batchesFinished = 0;
    QCoro::Task<> batch;
};

}  // namespace zv::test
