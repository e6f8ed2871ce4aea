/*
 * Keeps the state of discovered and selected Bralix cameras and runs discovery, selection, encoder
 * changes, stream sessions and AI model steps on it. A typical step takes the camera's entry from
 * deviceStates, awaits a collaborator from use_, writes the answer back through updateDeviceState
 * and reports through succeed or fail. Entries are immutable shared snapshots, replaced and not
 * edited, so a coroutine can go on reading the one it began with. After a wait, a weak pointer is
 * checked before the notifier is touched again. Selection comes first: without an entry the
 * per-camera steps stop with a warning or an exception.
 */
#include "features/bralix/presentation/providers/bralix_notifier.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "core/async/exclusive_run_guard.h"
#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "features/bralix/di/bralix_ai_model_providers.h"
#include "features/bralix/di/bralix_discovery_providers.h"
#include "features/bralix/di/bralix_session_usecase_providers.h"
#include "features/bralix/di/bralix_stream_session_guard_provider.h"
#include "features/bralix/domain/exceptions/bralix_exceptions.h"
#include "features/bralix/domain/repositories/bralix_ai_model_preferences.h"

namespace zv {

namespace {

const QString kTag = QStringLiteral("BralixProvider");

// An absent value becomes an invalid QVariant, so the log line keeps its key even when there is
// nothing to show.
template <class T>
QVariant valueOrNull(const std::optional<T>& value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

// Only a negative comparison counts as less, which gives the strict ordering the sort needs. The
// sort is stable, so records that compare equal keep their order when the list is sorted again
// after a change.
void sortForUi(QList<BralixModelRecord>& models) {
    std::stable_sort(models.begin(), models.end(),
                     [](const BralixModelRecord& a, const BralixModelRecord& b) {
                         return BralixModelRecordOrdering::compareForUi(a, b) < 0;
                     });
}

bool hasModel(const QList<BralixModelRecord>& models, const QString& id) {
    return std::any_of(models.begin(), models.end(), [&](const BralixModelRecord& m) { return m.id == id; });
}

// The preferred model when listed, else the loaded one, else the first that can load, else the first.
std::optional<QString> chooseModel(const QList<BralixModelRecord>& models,
                                   const std::optional<QString>& preferred) {
    if (models.isEmpty()) return std::nullopt;
    // A preferred id that is no longer listed falls through. Take A, loaded, and B, not loaded but
    // able to load: preferring B gives B, and preferring an unlisted C gives A. If A is neither
    // loaded nor able to load, preferring C gives B.
    if (preferred && hasModel(models, *preferred)) return preferred;
    for (const BralixModelRecord& m : models) {
        if (m.loaded) return m.id;
    }
    for (const BralixModelRecord& m : models) {
        if (m.canLoad) return m.id;
    }
    // This may be a model that cannot load; loadSelectedAiModel turns such a choice away with a
    // message.
    return models.first().id;
}

// A failure to read counts as no preference.
QCoro::Task<std::optional<QString>> readPreferredModelId(BralixAiModelPreferences* preferences, QString ip) {
    std::exception_ptr failure;
    try {
        auto read = preferences->preferredModelId(ip);
        std::optional<QString> id = co_await std::move(read);
        co_return id;
    } catch (...) {
        failure = std::current_exception();
    }
    devLogWarning(QStringLiteral("Failed to load preferred Bralix AI model"), kTag,
                  LogData{{QStringLiteral("ip"), ip}, {QStringLiteral("error"), errorText(failure)}});
    co_return std::nullopt;
}

// Started by storePreferredModel and left to run, so it takes its strings by value and cannot
// depend on the caller's. It catches every exception because no awaiting code would receive one.
QCoro::Task<void> writePreferredModelId(BralixAiModelPreferences* preferences, QString ip, QString modelId) {
    try {
        auto write = preferences->setPreferredModelId(ip, modelId);
        co_await std::move(write);
    } catch (...) {
        devLogWarning(QStringLiteral("Failed to save preferred Bralix AI model"), kTag,
                      LogData{{QStringLiteral("ip"), ip},
                              {QStringLiteral("modelId"), modelId},
                              {QStringLiteral("error"), errorText(std::current_exception())}});
    }
}

// Each collaborator not given comes from its provider.
BralixNotifierCollaborators withDefaults(ProviderContainer& c, BralixNotifierCollaborators use) {
    // The functions built here hold bare addresses of objects read from the container. Those
    // objects must outlive use_ and also any coroutine that has copied one of the functions and is
    // still waiting on it.
    if (!use.discoverDevices) {
        auto* uc = &c.read(discoverBralixDevicesUseCaseProvider);
        use.discoverDevices = [uc] { return (*uc)(); };
        // Filled in only along with the default discovery, since it ends the scans of that same
        // use case. A given discoverDevices without its own ending leaves this empty, and the
        // destructor checks for that.
        if (!use.endDiscoveries) use.endDiscoveries = [uc] { uc->endScans(); };
    }
    if (!use.selectDevice) {
        use.selectDevice = [uc = &c.read(selectBralixDeviceUseCaseProvider)](QString ip, int port) {
            return (*uc)(std::move(ip), port);
        };
    }
    if (!use.updateCodec) {
        use.updateCodec = [uc = &c.read(updateCodecUseCaseProvider)](BralixEntity device, QString name) {
            return (*uc)(std::move(device), std::move(name));
        };
    }
    if (!use.updateResolution) {
        use.updateResolution = [uc = &c.read(updateResolutionUseCaseProvider)](
                                   QList<BralixStreamFormat> formats, BralixEntity device,
                                   std::optional<int> framerate, QString key) {
            return (*uc)(std::move(formats), std::move(device), framerate, std::move(key));
        };
    }
    if (!use.updateFramerate) {
        use.updateFramerate = [uc = &c.read(updateFramerateUseCaseProvider)](
                                  QList<BralixStreamFormat> formats, BralixEntity device,
                                  BralixStreamFormat current, int framerate) {
            return (*uc)(std::move(formats), std::move(device), std::move(current), framerate);
        };
    }
    if (!use.startStreaming) {
        use.startStreaming = [uc = &c.read(startStreamingSessionUseCaseProvider)](
                                 std::optional<BralixCodec> codec, bool isStreaming, QString ip, int port,
                                 std::optional<BralixStreamFormat> format, bool loadAiModel,
                                 std::optional<QString> aiModelId) {
            return (*uc)(std::move(codec), isStreaming, std::move(ip), port, std::move(format), loadAiModel,
                         std::move(aiModelId));
        };
    }
    if (!use.stopStreaming) {
        use.stopStreaming = [uc = &c.read(stopStreamingSessionUseCaseProvider)](bool isStreaming, QString ip,
                                                                                int port) {
            return (*uc)(isStreaming, std::move(ip), port);
        };
    }
    if (!use.getModels) {
        use.getModels = [uc = &c.read(getBralixModelsUseCaseProvider)](QString ip, int port) {
            return (*uc)(std::move(ip), port);
        };
    }
    if (!use.loadModel) {
        use.loadModel = [uc = &c.read(loadBralixModelUseCaseProvider)](QString ip, QString id, int port) {
            return (*uc)(std::move(ip), std::move(id), port);
        };
    }
    if (!use.preferences) use.preferences = &c.read(bralixAiModelPreferencesProvider);
    if (!use.lifecycleGuard) use.lifecycleGuard = &c.read(bralixStreamSessionGuardProvider);
    return use;
}

BralixState initialState(QList<BralixEntity> devices) {
    BralixState state;
    state.discoveredDevices = std::move(devices);
    return state;
}

}  // namespace

BralixNotifier::BralixNotifier(ProviderContainer& container, BralixNotifierCollaborators given,
                               QList<BralixEntity> initialDevices)
    : ReplacingStateNotifier(initialState(std::move(initialDevices))),
      use_(withDefaults(container, std::move(given))) {}

BralixNotifier::~BralixNotifier() {
    // A manual discovery's scan would otherwise wait out its window after everything else has gone
    // (at disposal nothing runs the event loop that long): it answers now, and nobody is told.
    disposing_ = true;
    // The weak pointer in a pending discoverDevices is still set while this destructor body runs.
    // The disposing_ flag, raised before this call, is therefore what keeps a discovery that
    // resumes now from changing the state.
    if (state().isDiscovering && use_.endDiscoveries) use_.endDiscoveries();
}

// --- common steps --------------------------------------------------------------------------------

BralixDeviceStates::Entry BralixNotifier::entryOrWarn(const QString& ip, const QString& words) const {
    // The result is a snapshot that does not follow later changes, or null after a warning. The
    // words complete a sentence: "update codec" is logged as "Cannot update codec: device not
    // found".
    auto entry = state().deviceStates.value(ip);
    if (!entry) {
        devLogWarning(QStringLiteral("Cannot ") + words + QStringLiteral(": device not found"), kTag,
                      LogData{{QStringLiteral("ip"), ip}});
    }
    return entry;
}

void BralixNotifier::updateDeviceState(const QString& ip, const DeviceChange& change) {
    // Reads the entry as it is now, not as it was when the caller began, so that changes made
    // during the caller's wait are kept and only the fields set by change differ. A camera removed
    // meanwhile is logged and not put back.
    const auto current = state().deviceStates.value(ip);
    if (!current) {
        devLogWarning(QStringLiteral("Cannot update device state: device not found"), kTag,
                      LogData{{QStringLiteral("ip"), ip}});
        return;
    }
    putEntry(ip, std::make_shared<const BralixDeviceState>(change(*current)), false);
}

void BralixNotifier::updateDevice(const QString& ip, const BralixEntityChanges& changes) {
    // Capturing by reference is enough because updateDeviceState calls the function before it
    // returns.
    updateDeviceState(ip, [&changes](const BralixDeviceState& s) {
        return s.copyWith({.device = s.device.copyWith(changes)});
    });
}

void BralixNotifier::putEntry(const QString& ip, BralixDeviceStates::Entry entry, bool clearError) {
    // Works on a copy of the map and publishes it whole; an entry already held for this ip is
    // replaced. With clearError the old error goes in the same state change that brings the new
    // entry.
    BralixDeviceStates map = state().deviceStates;
    map.insert(ip, std::move(entry));
    setState(state().copyWith({.clearError = clearError, .deviceStates = std::move(map)}));
}

// Call this after the entry has been updated: it logs and clears the error but leaves deviceStates
// alone. The ip is put in front of the caller's log data.
void BralixNotifier::succeed(const QString& message, const QString& ip, LogData data) {
    data.insert(data.begin(), std::pair<QString, QVariant>(QStringLiteral("ip"), ip));
    devLogInfo(message, kTag, std::move(data));
    setState(state().copyWith({.clearError = true}));
}

// The notifier has one error text for all cameras, so a later failure replaces this one and a
// later success clears it, even when it concerns a different camera. The camera's entry is left as
// it was.
void BralixNotifier::fail(const QString& words, const QString& ip, const BralixException& failure) {
    devLogError(QStringLiteral("Failed to ") + words, kTag, failure.message(), std::nullopt,
                LogData{{QStringLiteral("ip"), ip}});
    setState(state().copyWith({.error = failure.message()}));
}

std::optional<BralixEntity> BralixNotifier::firstDiscovered(const QString& ip) const {
    // If an address is listed twice, the first one counts. The device is returned as a copy, so it
    // stays usable after the list has been replaced.
    for (const BralixEntity& device : state().discoveredDevices) {
        if (device.ip() == ip) return device;
    }
    return std::nullopt;
}

void BralixNotifier::storePreferredModel(const QString& ip, const QString& modelId) const {
    // Nobody waits; a failure is only logged.
    writePreferredModelId(use_.preferences, ip, modelId);
}

// --- discovery -----------------------------------------------------------------------------------

QCoro::Task<void> BralixNotifier::discoverDevices() {
    devLogInfo(QStringLiteral("Starting manual Bralix discovery"), kTag,
               LogData{{QStringLiteral("timeout"), 5}});
    setState(state().copyWith({.isDiscovering = true, .clearError = true}));
    QPointer<BralixNotifier> self(this);
    // A copy in the coroutine, so that the callable itself stays alive if the notifier is
    // destroyed during the wait. The other operations copy their collaborators for the same
    // reason.
    const auto discover = use_.discoverDevices;
    QList<BralixEntity> found;
    try {
        auto scan = discover();
        found = co_await std::move(scan);
    } catch (const BralixException& e) {
        if (!self || self->disposing_) co_return;
        devLogError(QStringLiteral("Bralix discovery failed"), kTag, e.message());
        self->setState(self->state().copyWith({.isDiscovering = false, .error = e.message()}));
        co_return;
    }
    // Ended by the notifier's disposal: it is past notifying anyone.
    if (!self || self->disposing_) co_return;
    // Logged before the state change because the list is moved away there.
    devLogInfo(QStringLiteral("Bralix discovery successful"), kTag,
               LogData{{QStringLiteral("devicesFound"), static_cast<int>(found.size())}});
    // The found devices replace the earlier list and are not merged into it. Entries in
    // deviceStates stay, so a selected camera that did not answer this scan remains selected.
    self->setState(self->state().copyWith(
        {.discoveredDevices = std::move(found), .isDiscovering = false, .clearError = true}));
}

void BralixNotifier::updateDiscoveredDevices(const QList<BralixEntity>& devices) {
    // Touches the list alone: a manual discovery under way keeps its isDiscovering flag, and the
    // error and the selected cameras' entries stay.
    setState(state().copyWith({.discoveredDevices = devices}));
}

// --- selection -----------------------------------------------------------------------------------

QCoro::Task<void> BralixNotifier::selectDeviceByIp(QString ip) {
    devLogInfo(QStringLiteral("Selecting Bralix device by IP"), kTag,
               LogData{{QStringLiteral("ip"), ip}, {QStringLiteral("port"), kDefaultPort}});
    // A discovered camera may listen on another port, so its own port wins over kDefaultPort. The
    // default serves an address that is not in the list. The port found here is used for the read
    // and kept in both entries built below.
    const std::optional<BralixEntity> discovered = firstDiscovered(ip);
    int port = kDefaultPort;
    if (discovered) {
        port = discovered->port();
        devLogInfo(
            QStringLiteral("Found device in discovered list, using actual port ") + QString::number(port),
            kTag);
    }
    // The selection is published before the placeholder entry, so for one state change the
    // selected ip may have no entry yet. Both come before the read, which lets listeners show the
    // camera as loading at once.
    setState(state().copyWith({.clearError = true, .selectedDeviceIp = ip}));
    BralixDeviceState loading{
        .device = BralixEntity(BralixEntityFields{
            .ip = ip,
            .deviceName = discovered ? discovered->deviceName() : QStringLiteral("Loading..."),
            .mac = discovered ? discovered->mac() : QString(),
            .port = port,
        }),
        .isLoading = true,
    };
    // Replaces an entry the camera already had. Selecting it again thus starts its formats, models
    // and model choice from their defaults, and the refresh at the end goes back to the stored
    // model preference.
    putEntry(ip, std::make_shared<const BralixDeviceState>(std::move(loading)), false);

    QPointer<BralixNotifier> self(this);
    const auto select = use_.selectDevice;
    std::optional<BralixDeviceConfig> config;
    try {
        auto read = select(ip, port);
        config = co_await std::move(read);
    } catch (const BralixException& e) {
        if (!self) co_return;
        devLogError(QStringLiteral("Failed to select Bralix device"), kTag, e.message(), std::nullopt,
                    LogData{{QStringLiteral("ip"), ip}});
        // Takes the map as it is after the wait, so changes to other cameras made meanwhile
        // survive. The placeholder and the selection go together with the new error in one state
        // change, so the failed camera does not stay behind as loading.
        BralixDeviceStates map = self->state().deviceStates;
        map.remove(ip);
        self->setState(self->state().copyWith(
            {.error = e.message(), .deviceStates = std::move(map), .clearSelectedDeviceIp = true}));
        co_return;
    }
    if (!self) co_return;

    // The MAC as discovery knows it now; a background run may have found the camera meanwhile.
    const std::optional<BralixEntity> discoveredNow = self->firstDiscovered(ip);
    // Built anew, not copied from the placeholder: the name and the initialized flag now come from
    // the camera's answer, and isLoading returns to its default. The format and codec start from
    // what the configuration reports as initial.
    BralixDeviceState configured{
        .device = BralixEntity(BralixEntityFields{
            .ip = ip,
            .deviceName = config->systemStatus.deviceName,
            .mac = discoveredNow ? discoveredNow->mac() : QString(),
            .initialized = config->systemStatus.initialized,
            .port = port,
            .isConnected = true,
            .selectedStreamFormat = config->getInitialStreamFormat(),
            .selectedCodec = config->getInitialCodec(),
        }),
        .streamFormats = config->streamFormats,
        .codecs = config->codecs,
    };
    self->putEntry(ip, std::make_shared<const BralixDeviceState>(std::move(configured)), true);
    devLogInfo(QStringLiteral("Bralix device selected and configured successfully"), kTag,
               LogData{{QStringLiteral("ip"), ip},
                       {QStringLiteral("deviceName"), config->systemStatus.deviceName},
                       {QStringLiteral("initialized"), config->systemStatus.initialized},
                       {QStringLiteral("formatsCount"), static_cast<int>(config->streamFormats.size())},
                       {QStringLiteral("codecsCount"), static_cast<int>(config->codecs.size())},
                       {QStringLiteral("streamRunning"), config->streamStatus.running}});

    // Needs the entry put in place above, as the refresh begins by looking it up. Selecting
    // completes only after the refresh has ended. A Bralix failure there leaves the camera
    // selected and shows up as a message and an error.
    auto refresh = self->refreshAiModels(ip);
    co_await std::move(refresh);
}

void BralixNotifier::deselectDevice() {
    devLogInfo(QStringLiteral("Deselecting Bralix device"), kTag);
    // Only the selection goes. The entry stays in deviceStates, so operations still running on the
    // camera can find it and record their results.
    setState(state().copyWith({.clearSelectedDeviceIp = true}));
}

void BralixNotifier::syncSelectedDevice(const BralixEntity& device) {
    if (!entryOrWarn(device.ip(), QStringLiteral("sync selected device"))) return;
    // Swaps the device part alone; the formats, codecs and AI models of the entry stay. The camera
    // is found by the ip inside the given device.
    updateDeviceState(device.ip(),
                      [&device](const BralixDeviceState& s) { return s.copyWith({.device = device}); });
}

// --- encoder -------------------------------------------------------------------------------------

QCoro::Task<void> BralixNotifier::updateCodecByName(QString ip, QString codecName) {
    const auto entry = entryOrWarn(ip, QStringLiteral("update codec"));
    if (!entry) co_return;
    // Codecs that were not read and an empty list are treated alike: nothing is sent to the
    // camera.
    if (!entry->codecs || entry->codecs->isEmpty()) {
        devLogWarning(QStringLiteral("Cannot update codec: no codecs available"), kTag,
                      LogData{{QStringLiteral("ip"), ip}});
        co_return;
    }
    // The name must match exactly, including upper and lower case.
    const auto codec = std::find_if(entry->codecs->begin(), entry->codecs->end(),
                                    [&](const BralixCodec& c) { return c.name == codecName; });
    if (codec == entry->codecs->end()) {
        devLogWarning(QStringLiteral("Codec not found"), kTag,
                      LogData{{QStringLiteral("ip"), ip}, {QStringLiteral("codecName"), codecName}});
        co_return;
    }
    // Bralix failures are handled inside; anything else is logged here and goes no further.
    try {
        // The iterator points into the snapshot that entry keeps alive, and updateCodec takes its
        // codec by value, so replacing the entry during the wait does no harm to either.
        auto update = updateCodec(ip, *codec);
        co_await std::move(update);
    } catch (...) {
        devLogWarning(QStringLiteral("Failed to update codec"), kTag,
                      LogData{{QStringLiteral("ip"), ip},
                              {QStringLiteral("codecName"), codecName},
                              {QStringLiteral("error"), errorText(std::current_exception())}});
    }
}

QCoro::Task<void> BralixNotifier::updateCodec(QString ip, BralixCodec codec) {
    const auto entry = entryOrWarn(ip, QStringLiteral("update codec"));
    if (!entry) co_return;
    devLogInfo(QStringLiteral("Updating codec"), kTag,
               LogData{{QStringLiteral("ip"), ip},
                       {QStringLiteral("codec"), codec.name},
                       {QStringLiteral("description"), codec.description}});
    QPointer<BralixNotifier> self(this);
    const auto update = use_.updateCodec;
    try {
        // The camera is asked first and the entry changed only after it has answered, so after a
        // failure the entry still names the old codec. The framerate and resolution steps keep the
        // same order.
        auto call = update(entry->device, codec.name);
        co_await std::move(call);
    } catch (const BralixException& e) {
        // A Bralix failure ends here as the notifier's error, and the caller sees a normal
        // completion. Exceptions of other kinds pass on to the caller.
        if (self) self->fail(QStringLiteral("update codec"), ip, e);
        co_return;
    }
    if (!self) co_return;
    self->updateDevice(ip, {.selectedCodec = codec});
    self->succeed(
        QStringLiteral("Codec updated successfully"), ip,
        {{QStringLiteral("codec"), codec.name}, {QStringLiteral("description"), codec.description}});
}

QCoro::Task<void> BralixNotifier::updateFramerate(QString ip, int framerate) {
    const auto entry = entryOrWarn(ip, QStringLiteral("update framerate"));
    if (!entry) co_return;
    const std::optional<BralixStreamFormat> current = entry->device.selectedStreamFormat();
    // The use case needs a current format to start from, so without one the request ends here with
    // a warning and the notifier's error stays unchanged.
    if (!current) {
        devLogWarning(QStringLiteral("Cannot update framerate: no current format available"), kTag,
                      LogData{{QStringLiteral("ip"), ip}});
        co_return;
    }
    QPointer<BralixNotifier> self(this);
    const auto update = use_.updateFramerate;
    // Formats that were not read are passed as an empty list, which leaves the decision to the use
    // case.
    const QList<BralixStreamFormat> formats = entry->streamFormats.value_or(QList<BralixStreamFormat>{});
    BralixStreamFormat next;
    try {
        auto call = update(formats, entry->device, *current, framerate);
        next = co_await std::move(call);
    } catch (const BralixException& e) {
        if (self) self->fail(QStringLiteral("update framerate"), ip, e);
        co_return;
    }
    if (!self) co_return;
    // Stores the whole format that the use case returned; the requested framerate is not patched
    // into the old one.
    self->updateDevice(ip, {.selectedStreamFormat = next});
    self->succeed(QStringLiteral("Framerate updated successfully"), ip,
                  {{QStringLiteral("framerate"), framerate}});
}

QCoro::Task<void> BralixNotifier::updateResolution(QString ip, QString resolutionKey) {
    const auto entry = entryOrWarn(ip, QStringLiteral("update resolution"));
    if (!entry) co_return;
    const std::optional<BralixStreamFormat>& current = entry->device.selectedStreamFormat();
    // Unlike in updateFramerate, a missing current format does not stop the change: the use case
    // then gets no old framerate.
    const std::optional<int> oldFramerate = current ? std::optional<int>(current->framerate) : std::nullopt;
    QPointer<BralixNotifier> self(this);
    const auto update = use_.updateResolution;
    const QList<BralixStreamFormat> formats = entry->streamFormats.value_or(QList<BralixStreamFormat>{});
    BralixStreamFormat next;
    try {
        auto call = update(formats, entry->device, oldFramerate, resolutionKey);
        next = co_await std::move(call);
    } catch (const BralixException& e) {
        if (self) self->fail(QStringLiteral("update resolution"), ip, e);
        co_return;
    }
    if (!self) co_return;
    self->updateDevice(ip, {.selectedStreamFormat = next});
    // An empty optional never equals a number. An old framerate of 30 and a new one of 30 take the
    // first branch; 60 and 30, or none and 30, take the second. Both branches clear the error and
    // differ only in what they log.
    if (oldFramerate == next.framerate) {
        self->succeed(
            QStringLiteral("Resolution updated successfully"), ip,
            {{QStringLiteral("resolution"), resolutionKey}, {QStringLiteral("framerate"), next.framerate}});
    } else {
        self->succeed(QStringLiteral("Resolution updated with framerate adjustment"), ip,
                      {{QStringLiteral("resolution"), resolutionKey},
                       {QStringLiteral("oldFramerate"), valueOrNull(oldFramerate)},
                       {QStringLiteral("newFramerate"), next.framerate}});
    }
}

// --- stream sessions -----------------------------------------------------------------------------

QCoro::Task<BralixStreamStatus> BralixNotifier::startStreamingSession(const QString& ip, bool loadAiModel) {
    QPointer<BralixNotifier> self(this);
    // The lambda is no coroutine: it checks self and returns the inner task, which has its own
    // copies of the arguments. The ip is captured by value because the parameter is a reference
    // that may be gone when the guard calls the lambda. A caller already inside an exclusive run
    // passes its ownership to the InTransaction form instead.
    return use_.lifecycleGuard->runExclusive(
        [self, ip, loadAiModel](const ExclusiveRunOwnership& ownership) -> QCoro::Task<BralixStreamStatus> {
            // The notifier may be gone by the time the guard calls this. There is no status to
            // give back then, so the caller gets an exception.
            if (!self) throw StateError(QStringLiteral("The Bralix notifier is gone."));
            return self->startStreamingSessionInTransaction(ownership, ip, loadAiModel);
        });
}

QCoro::Task<BralixStreamStatus> BralixNotifier::startStreamingSessionInTransaction(
    ExclusiveRunOwnership ownership, QString ip, bool loadAiModel) {
    // Comes before any state is read or any request sent, so a caller that the guard rejects has
    // changed nothing.
    use_.lifecycleGuard->assertOwnership(ownership);
    const auto entry = entryOrWarn(ip, QStringLiteral("start streaming session"));
    // Throws where the encoder steps merely return, because the caller expects a status. This path
    // does not go through fail, so the notifier's error stays as it was.
    if (!entry) throw BralixConnectionException(QStringLiteral("Device not found"));
    QPointer<BralixNotifier> self(this);
    const auto start = use_.startStreaming;
    // A reference into the snapshot, valid for the whole coroutine because entry holds it. The
    // codec, format, port and AI model choice sent below therefore all belong to the same moment.
    const BralixEntity& device = entry->device;
    BralixStreamStatus status;
    try {
        auto call = start(device.selectedCodec(), device.isStreaming(), ip, device.port(),
                          device.selectedStreamFormat(), loadAiModel, entry->selectedAiModelId);
        status = co_await std::move(call);
    } catch (const BralixException& e) {
        if (self) self->fail(QStringLiteral("start streaming session"), ip, e);
        // The failure is recorded in the state and also passed on, even when the notifier has
        // gone, so the caller cannot take the stream for started. The entry keeps its former
        // streaming flag.
        throw;
    }
    // The call has succeeded whether or not the notifier still exists, so the status is returned
    // in both cases and only the state update is skipped.
    if (self) {
        self->updateDevice(ip, {.isStreaming = true, .streamStatus = status});
        self->succeed(QStringLiteral("Streaming session started"), ip,
                      {{QStringLiteral("rtspUrl"), valueOrNull(status.rtspUrl)}});
    }
    co_return status;
}

QCoro::Task<BralixStreamStatus> BralixNotifier::stopStreamingSession(const QString& ip) {
    QPointer<BralixNotifier> self(this);
    // Uses the same lifecycleGuard as the start, so starts and stops come under one exclusive run.
    // The captured ip and the check of self serve the same purpose as there.
    return use_.lifecycleGuard->runExclusive(
        [self, ip](const ExclusiveRunOwnership& ownership) -> QCoro::Task<BralixStreamStatus> {
            if (!self) throw StateError(QStringLiteral("The Bralix notifier is gone."));
            return self->stopStreamingSessionInTransaction(ownership, ip);
        });
}

QCoro::Task<BralixStreamStatus> BralixNotifier::stopStreamingSessionInTransaction(
    ExclusiveRunOwnership ownership, QString ip) {
    use_.lifecycleGuard->assertOwnership(ownership);
    const auto entry = entryOrWarn(ip, QStringLiteral("stop streaming session"));
    if (!entry) throw BralixConnectionException(QStringLiteral("Device not found"));
    QPointer<BralixNotifier> self(this);
    const auto stop = use_.stopStreaming;
    const BralixEntity& device = entry->device;
    BralixStreamStatus status;
    try {
        // Passes on the streaming flag recorded in the entry; the use case receives it and the
        // stop is not skipped here when the flag is false.
        auto call = stop(device.isStreaming(), ip, device.port());
        status = co_await std::move(call);
    } catch (const BralixException& e) {
        if (self) self->fail(QStringLiteral("stop streaming session"), ip, e);
        throw;
    }
    if (self) {
        // The flag follows from the call having returned without an exception; status.running is
        // kept within the status and logged. After a Bralix failure this line is not reached, and
        // the entry keeps its former flag.
        self->updateDevice(ip, {.isStreaming = false, .streamStatus = status});
        self->succeed(QStringLiteral("Streaming session stopped"), ip,
                      {{QStringLiteral("running"), status.running}});
    }
    co_return status;
}

// --- AI models -----------------------------------------------------------------------------------

QCoro::Task<void> BralixNotifier::refreshAiModels(QString ip) {
    const auto entry = entryOrWarn(ip, QStringLiteral("refresh AI models"));
    if (!entry) co_return;
    // The camera and the choice as they were when the refresh began.
    const QString deviceIp = entry->device.ip();
    const int port = entry->device.port();
    const std::optional<QString> selectedAtStart = entry->selectedAiModelId;
    // The old list and choice stay visible during the read; only the flag and the message change.
    updateDeviceState(ip, [](const BralixDeviceState& s) {
        return s.copyWith({.isLoadingAiModels = true, .clearAiModelMessage = true});
    });

    QPointer<BralixNotifier> self(this);
    const auto getModels = use_.getModels;
    BralixAiModelPreferences* const preferences = use_.preferences;
    QList<BralixModelRecord> models;
    try {
        auto read = getModels(deviceIp, port);
        models = co_await std::move(read);
    } catch (const BralixException& e) {
        if (!self) co_return;
        const QString& message = e.message();
        // The failure goes to two places: the camera's own AI model message here and the
        // notifier's error through fail. The models listed before and the choice among them stay.
        // The reference to the text is valid because the lambda runs while the exception is still
        // being handled.
        self->updateDeviceState(ip, [&message](const BralixDeviceState& s) {
            return s.copyWith({.isLoadingAiModels = false, .aiModelMessage = message});
        });
        self->fail(QStringLiteral("refresh AI models"), ip, e);
        co_return;
    }
    if (!self) co_return;
    // Sorted before a model is chosen, because the fallbacks in chooseModel take the first match
    // in list order.
    sortForUi(models);

    // A choice already made in this session comes before the stored one, and the preferences are
    // then not read at all.
    std::optional<QString> preferred = selectedAtStart;
    if (!preferred) {
        auto read = readPreferredModelId(preferences, ip);
        preferred = co_await std::move(read);
        // The preference read is a second wait, so the notifier has to be checked again.
        if (!self) co_return;
    }
    const std::optional<QString> chosen = chooseModel(models, preferred);
    // The list, the choice and the end of loading arrive in one state change, so listeners never
    // see the new list with a choice made from the old one. A fallback chosen here is not stored
    // as the preference; selecting, loading or uploading a model does that.
    self->updateDeviceState(ip, [&](const BralixDeviceState& s) {
        BralixDeviceStateChanges changes{.aiModels = models, .isLoadingAiModels = false};
        if (chosen) {
            changes.selectedAiModelId = chosen;
        } else {
            // Nothing is chosen only when the list is empty. The old choice then needs this flag
            // to be removed, since leaving selectedAiModelId unset in the changes does not ask for
            // that.
            changes.clearSelectedAiModelId = true;
        }
        return s.copyWith(changes);
    });
}

void BralixNotifier::selectAiModel(const QString& ip, const QString& modelId) {
    const auto entry = entryOrWarn(ip, QStringLiteral("select AI model"));
    if (!entry) return;
    // Only a listed model can be chosen. Whether it can load is not asked here but in
    // loadSelectedAiModel, so a model that cannot load may still be selected.
    if (!hasModel(entry->aiModels, modelId)) {
        devLogWarning(QStringLiteral("Cannot select AI model: model not found"), kTag,
                      LogData{{QStringLiteral("ip"), ip}, {QStringLiteral("modelId"), modelId}});
        return;
    }
    updateDeviceState(ip, [&modelId](const BralixDeviceState& s) {
        return s.copyWith({.selectedAiModelId = modelId, .clearAiModelMessage = true});
    });
    // The choice counts from the state change above on; if this write fails, it stays in effect
    // but is not remembered. The camera is not told of the choice here.
    storePreferredModel(ip, modelId);
}

QCoro::Task<std::optional<BralixModelRecord>> BralixNotifier::loadSelectedAiModel(QString ip) {
    const auto entry = entryOrWarn(ip, QStringLiteral("load selected AI model"));
    if (!entry) co_return std::nullopt;
    const std::optional<BralixModelRecord> selected = entry->selectedAiModel();
    // Captures this object and the coroutine's ip by reference, so use it only before the first
    // wait, while the notifier is surely alive. After the wait, updates go through self.
    const auto tell = [this, &ip](const QString& message) {
        updateDeviceState(
            ip, [&message](const BralixDeviceState& s) { return s.copyWith({.aiModelMessage = message}); });
    };
    if (!selected) {
        tell(QStringLiteral("Select a model first"));
        co_return std::nullopt;
    }
    if (!selected->canLoad) {
        tell(QStringLiteral("Selected model cannot load"));
        co_return std::nullopt;
    }
    updateDeviceState(ip, [](const BralixDeviceState& s) {
        return s.copyWith({.isLoadingSelectedAiModel = true, .clearAiModelMessage = true});
    });

    QPointer<BralixNotifier> self(this);
    const auto load = use_.loadModel;
    const int port = entry->device.port();
    // Fixed before the wait: selecting another model while this one loads does not change what was
    // requested.
    const QString modelId = selected->id;
    std::optional<BralixModelRecord> loaded;
    try {
        auto call = load(ip, modelId, port);
        loaded = co_await std::move(call);
    } catch (const BralixException& e) {
        if (!self) co_return std::nullopt;
        const QString& message = e.message();
        // Ends the loading flag and puts the reason in the camera's entry; fail then sets the
        // notifier's error as well. The models and the choice remain, so the user can try again.
        self->updateDeviceState(ip, [&message](const BralixDeviceState& s) {
            return s.copyWith({.isLoadingSelectedAiModel = false, .aiModelMessage = message});
        });
        self->fail(QStringLiteral("load selected AI model"), ip, e);
        co_return std::nullopt;
    }
    // The load has succeeded even if the notifier has gone, so the caller still gets the record;
    // only the list and the stored preference are left alone.
    if (!self) co_return loaded;
    self->updateDeviceState(ip, [&loaded](const BralixDeviceState& s) {
        // The camera runs one model: the answer marks which.
        QList<BralixModelRecord> models;
        models.reserve(s.aiModels.size());
        // Works on the list as it is now, which a refresh may have replaced during the wait. If A
        // was loaded and B has just been, B becomes the record from the answer and A its
        // copyWith(false) version. The sort follows because the changed records may now belong
        // elsewhere.
        for (const BralixModelRecord& m : s.aiModels)
            models.append(m.id == loaded->id ? *loaded : m.copyWith(false));
        sortForUi(models);
        return s.copyWith({.aiModels = std::move(models),
                           .selectedAiModelId = loaded->id,
                           .isLoadingSelectedAiModel = false,
                           .aiModelMessage = QStringLiteral("Loaded ") + loaded->name});
    });
    // Stores the id from the answer, the same one the entry now has as its choice, so state and
    // preference agree.
    self->storePreferredModel(ip, loaded->id);
    co_return loaded;
}

void BralixNotifier::registerUploadedAiModel(const QString& ip, const BralixModelRecord& record) {
    // Called after an upload, by which time the camera may have lost its entry, for instance
    // through a failed selection. The record is then not added and no preference is written.
    if (!entryOrWarn(ip, QStringLiteral("register uploaded AI model"))) return;
    updateDeviceState(ip, [&record](const BralixDeviceState& s) {
        QList<BralixModelRecord> models = s.aiModels;
        // A record with the same id is replaced in place, so a repeated upload makes no duplicate:
        // with A and B listed, a new B leaves two records and a C makes three.
        const auto same = std::find_if(models.begin(), models.end(),
                                       [&](const BralixModelRecord& m) { return m.id == record.id; });
        if (same != models.end()) {
            *same = record;
        } else {
            models.append(record);
        }
        // An added record stands last and a replaced one may have changed its rank, so both cases
        // need the sort.
        sortForUi(models);
        // The uploaded model becomes the chosen one but is not loaded by this; the other records
        // stay as they were. Loading it takes a call of loadSelectedAiModel or a stream start that
        // loads the AI model.
        return s.copyWith({.aiModels = std::move(models),
                           .selectedAiModelId = record.id,
                           .aiModelMessage = QStringLiteral("Uploaded ") + record.name});
    });
    storePreferredModel(ip, record.id);
}

}  // namespace zv
