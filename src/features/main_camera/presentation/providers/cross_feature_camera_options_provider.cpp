/*
 * Builds the single list of selectable cameras from the local device scan and the Bralix
 * discovery, and derives display names and a loading flag beside it. Results of the background
 * discovery enter the Bralix notifier's state; a change there or in the local device list makes
 * the options notifier build its whole list again, and the name list follows that. Watching is
 * counted: the first watcher starts the discovery if needed and holds a watch on the local list,
 * and the last one to leave gives both watches back. The discovery itself is not stopped when
 * watching ends.
 */
#include "features/main_camera/presentation/providers/cross_feature_camera_options_provider.h"

#include <exception>
#include <utility>

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/bralix/di/bralix_discovery_providers.h"
#include "features/bralix/di/bralix_state_providers.h"
#include "features/bralix/domain/entities/bralix_entity.h"
#include "features/bralix/domain/services/background_bralix_discovery_service.h"
#include "features/bralix/presentation/providers/bralix_notifier.h"
#include "features/local_camera/domain/entities/local_camera.h"
#include "features/local_camera/domain/services/camera_utils.h"
#include "features/local_camera/presentation/models/quorbel_discovered_device.h"
#include "features/local_camera/presentation/providers/quorbel_device_scan_provider.h"

namespace zv {

namespace {

const QString kOptionsTag = QStringLiteral("CrossFeatureCameraOptionsProvider");
// Handed to the discovery as its interval in milliseconds, so 5 seconds.
constexpr int kBackgroundDiscoveryIntervalMs = 5000;

// Starts the background discovery with the notifier as the receiver of every result. A failed
// start is only logged.
// The service lives for the whole run; the notifier may be gone when results come.
QCoro::Task<void> startBralixDiscovery(BackgroundBralixDiscoveryService* service,
                                       QPointer<BralixNotifier> bralix) {
    // Whether the start throws at once or while it is awaited, the exception ends in the catch
    // below. That matters because the caller drops the task and would never see it.
    try {
        const BackgroundBralixDiscoveryConfig config{.intervalMs = kBackgroundDiscoveryIntervalMs};
        // Writing the devices into the notifier is what reaches the options: its state changes,
        // and the options notifier listens to that state. Once the notifier is gone the guarded
        // pointer is null and the result is dropped.
        BackgroundBralixDiscoveryService::DevicesCallback onDevices =
            [bralix](const QList<BralixEntity>& devices) {
                if (bralix) bralix->updateDiscoveredDevices(devices);
            };
        BackgroundBralixDiscoveryService::ErrorCallback onError = [](const QString& error) {
            devLogError(QStringLiteral("Background Bralix discovery failed"), kOptionsTag, error);
        };
        auto start = service->start(config, std::move(onDevices), std::move(onError));
        co_await std::move(start);
    } catch (...) {
        devLogError(QStringLiteral("Failed to start background Bralix discovery"), kOptionsTag,
                    errorText(std::current_exception()));
    }
}

}  // namespace

// Makes sure the background Bralix discovery runs whenever a watch period of the options begins.
// The service runs for the rest of the application once started; its own running flag keeps a
// second start from doing anything.
class BralixDiscoveryStartup {
public:
    // Keeps plain references, so the service and the notifier must outlive this object; only the
    // watcher count may live longer, through the tokens.
    BralixDiscoveryStartup(BackgroundBralixDiscoveryService& service, BralixNotifier& bralix)
        : service_(service), bralix_(bralix) {}

    WatchToken watch() {
        // Only the step from 0 to 1 can start the service. Two overlapping watchers count 1 and 2,
        // so the second starts nothing; after both leave, the next one counts 1 again and the
        // running flag decides. A service that is not running by then gets another try.
        if (++*watchers_ == 1 && !service_.isRunning()) {
            // Nobody waits for the start.
            startBralixDiscovery(&service_, QPointer<BralixNotifier>(&bralix_));
        }
        // Letting the token go only lowers the count; it does not stop the service. The lambda
        // holds the counter itself rather than this object, which is why it still works after the
        // start-up is gone.
        return WatchToken([watchers = watchers_] {
            if (*watchers > 0) --*watchers;
        });
    }

private:
    BackgroundBralixDiscoveryService& service_;
    BralixNotifier& bralix_;
    // shared: a watch token may be let go after this start-up is gone
    std::shared_ptr<int> watchers_ = std::make_shared<int>(0);
};

namespace {

const Provider<BralixDiscoveryStartup> bralixDiscoveryStartupProvider{
    [](ProviderContainer& c) {
        return std::make_unique<BralixDiscoveryStartup>(c.read(backgroundBralixDiscoveryServiceProvider),
                                                        c.read(bralixProvider));
    },
    "bralixDiscoveryStartupProvider"};

// The device path serves as the id, so it is what a selection is asked for with. The shortened
// name goes into both the option and its identity, while the user is shown the raw name.
CrossFeatureCameraOption localOption(const QuorbelDiscoveredDevice& device) {
    const QString name = CameraUtils::extractCameraName(device.rawName);
    return CrossFeatureCameraOption{
        .id = device.devicePath,
        .name = name,
        .displayName = device.rawName,
        .cameraType = CameraType::local,
        .identity = std::make_shared<const DiscoveredLocalCamera>(name, device.devicePath),
        .discoveryIndex = device.index,
    };
}

// A camera named Hall at address A is shown as "Hall (A) [Bralix]", so cameras with equal names
// can still be told apart. The identity holds its own copy of the entity, so a later change to the
// camera reaches the list only through a rebuild. There is no discovery index, unlike for local
// devices.
CrossFeatureCameraOption bralixOption(const BralixEntity& camera) {
    return CrossFeatureCameraOption{
        .id = camera.ip(),
        .name = camera.deviceName(),
        .displayName =
            camera.deviceName() + QStringLiteral(" (") + camera.ip() + QStringLiteral(") [Bralix]"),
        .cameraType = CameraType::bralix,
        .identity = std::make_shared<const BralixEntity>(camera),
        .discoveryIndex = std::nullopt,
    };
}

// One name per option, duplicates included, so position i here is position i in the options;
// filtering here would break that match.
QStringList displayNamesOf(const QList<CrossFeatureCameraOption>& options) {
    QStringList names;
    names.reserve(options.size());
    for (const CrossFeatureCameraOption& option : options) names.append(option.displayName);
    return names;
}

}  // namespace

// Two local devices and one Bralix camera give positions 0 and 1 for the local ones and 2 for the
// Bralix one. A local option's discoveryIndex is copied from the device and is not computed from
// its position here. Two empty inputs give an empty list.
QList<CrossFeatureCameraOption> crossFeatureCameraOptionsFrom(const QList<QuorbelDiscoveredDevice>& local,
                                                              const QList<BralixEntity>& bralix) {
    QList<CrossFeatureCameraOption> options;
    options.reserve(local.size() + bralix.size());
    for (const QuorbelDiscoveredDevice& device : local) options.append(localOption(device));
    for (const BralixEntity& camera : bralix) options.append(bralixOption(camera));
    return options;
}

// --- options -------------------------------------------------------------------------------------

CrossFeatureCameraOptionsNotifier::CrossFeatureCameraOptionsNotifier(
    BralixDiscoveryStartup& startup, QuorbelDiscoveredDeviceListNotifier& local, BralixNotifier& bralix)
    : ReplacingStateNotifier(crossFeatureCameraOptionsFrom(local.state(), bralix.state().discoveredDevices)),
      startup_(startup),
      local_(local),
      bralix_(bralix) {
    // The base class has already built the first list from the constructor's parameters, since the
    // members do not exist yet at that point. These listeners ignore the values they are given and
    // read both sources again, so a change on one side keeps the other side's cameras. They stay
    // connected without a watcher too.
    local_.listen(this, [this](const auto&, const auto&) { rebuild(); });
    bralix_.listen(this, [this](const auto&, const auto&) { rebuild(); });
}

CrossFeatureCameraOptionsNotifier::~CrossFeatureCameraOptionsNotifier() = default;

WatchToken CrossFeatureCameraOptionsNotifier::watch() {
    // Later watchers only raise the count and share the two tokens taken by the first, so neither
    // source is watched twice from here.
    if (++watchers_ == 1) {
        // A new watch period builds afresh, in this order: discovery start-up, local list, Bralix state.
        startupWatch_ = startup_.watch();
        localWatch_ = local_.watch();
        rebuild();
    }
    // The token may outlive this notifier; the guarded pointer then makes its release do nothing.
    return WatchToken([self = QPointer<CrossFeatureCameraOptionsNotifier>(this)] {
        if (self) self->unwatch();
    });
}

void CrossFeatureCameraOptionsNotifier::unwatch() {
    // With two watchers the first release goes from 2 to 1 and keeps both watches; the second
    // reaches 0 and drops them, in the reverse order of taking them. The last list stays in the
    // state.
    if (watchers_ > 0 && --watchers_ == 0) {
        localWatch_.reset();
        startupWatch_.reset();
    }
}

void CrossFeatureCameraOptionsNotifier::rebuild() {
    // Both sources are read at the moment of the call, so the list never mixes in a remembered
    // older half.
    setState(crossFeatureCameraOptionsFrom(local_.state(), bralix_.state().discoveredDevices));
}

// --- display names and loading flag --------------------------------------------------------------

CrossFeatureCameraDisplayNameListNotifier::CrossFeatureCameraDisplayNameListNotifier(
    CrossFeatureCameraOptionsNotifier& options)
    : StateNotifier(displayNamesOf(options.state())), options_(options) {
    // Takes the names from the list passed in, so they belong to the very options that were just
    // announced.
    options_.listen(this, [this](const auto&, const QList<CrossFeatureCameraOption>& next) {
        setState(displayNamesOf(next));
    });
}

// Counts as a watcher of the options themselves, so showing only the names also keeps the scan
// watched and gets the discovery started.
WatchToken CrossFeatureCameraDisplayNameListNotifier::watch() { return options_.watch(); }

CrossFeatureCameraOptionsLoadingNotifier::CrossFeatureCameraOptionsLoadingNotifier(
    QuorbelDeviceScanNotifier& scan)
    : StateNotifier(scan.state().isLoading), scan_(scan) {
    scan_.listen(this, [this](const auto&, const QuorbelDeviceScanState& next) { setState(next.isLoading); });
}

// Goes straight to the scan and not through the options, so watching the flag neither counts as an
// options watcher nor starts the Bralix discovery.
WatchToken CrossFeatureCameraOptionsLoadingNotifier::watch() { return scan_.watch(); }

// --- providers -----------------------------------------------------------------------------------

std::shared_ptr<CrossFeatureCameraOptionsNotifier> createCrossFeatureCameraOptions(ProviderContainer& c) {
    // The notifier stores references to all three, so they have to stay alive as long as it does.
    return std::make_shared<CrossFeatureCameraOptionsNotifier>(c.read(bralixDiscoveryStartupProvider),
                                                               c.read(quorbelDiscoveredDeviceListProvider),
                                                               c.read(bralixProvider));
}

std::unique_ptr<CrossFeatureCameraDisplayNameListNotifier> createCrossFeatureCameraDisplayNameList(
    ProviderContainer& c) {
    return std::make_unique<CrossFeatureCameraDisplayNameListNotifier>(
        c.read(crossFeatureCameraOptionsProvider));
}

std::shared_ptr<CrossFeatureCameraOptionsLoadingNotifier> createCrossFeatureCameraOptionsLoading(
    ProviderContainer& c) {
    return std::make_shared<CrossFeatureCameraOptionsLoadingNotifier>(c.read(quorbelDeviceScanProvider));
}

}  // namespace zv
