/*
 * Tests a notifier that selects cameras, sets codecs, formats and AI models, and starts or stops
 * streams, by comparing its state, its log and the requests it causes. A Harness wires the
 * notifier to fake coroutines that share one Script: a fake records its call, may wait at a
 * StepGate, then throws a prepared failure or returns a prepared answer. Tests therefore fill in
 * the script before calling the notifier; to look at a half-done operation they settle, check,
 * open the gate and await the task. The last test swaps the fakes for real use cases talking to a
 * simulated camera.
 */
#include "features/bralix/presentation/providers/bralix_notifier.h"

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "bralix_test_support.h"
#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "features/bralix/di/bralix_session_usecase_providers.h"
#include "features/bralix/di/bralix_state_providers.h"
#include "features/bralix/domain/exceptions/bralix_exceptions.h"
#include "features/bralix/domain/repositories/bralix_ai_model_preferences.h"
#include "features/main_camera/domain/services/main_camera_lifecycle_guard.h"
#include "support/bralix_camera_rig.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

const QString kIp = "127.0.0.2";
const QString kProviderTag = "BralixProvider";
// The default script lists this format first, so a camera that is not streaming is expected to
// start out with 1080p at 30 fps; k720p30 comes second and shows when something other than the
// first entry was picked.
const BralixStreamFormat k1080p30{"NV12", 1920, 1080, 30};
const BralixStreamFormat k720p30{"NV12", 1280, 720, 30};
const BralixCodec kH264{"h264", "H.264 / AVC", true};
const BralixCodec kH265{"h265", "H.265 / HEVC", true};

// Holds an operation until the test lets it go.
class StepGate : public QObject {
    Q_OBJECT
public:
    // The gate is a latch: once open it stays open, so a later operation using the same gate
    // passes straight through.
    bool isOpen = false;
    void open() {
        // Set before the signal goes out, so code resumed by the signal already finds the gate
        // open and does not start waiting for a signal that has passed.
        isOpen = true;
        emit opened();
    }
signals:
    // The signal's body is generated by moc; since the class is declared in a source file, the
    // generated code has to be included at the end of that same file.
    void opened();
};

// A null gate means no waiting, which lets the fakes call this unconditionally. The flag is tested
// first because a signal emitted before the wait began would not be seen, and the coroutine would
// hang.
QCoro::Task<> pass(StepGate* gate) {
    if (gate && !gate->isOpen) co_await qCoro(gate, &StepGate::opened);
}

// The name is derived from the id, so "B" becomes "Model B"; expected names and messages such as
// "Loaded Model C" rest on this.
BralixModelRecord model(const QString& id, bool loaded, bool canLoad) {
    return BralixModelRecord{.id = id, .name = "Model " + id, .canLoad = canLoad, .loaded = loaded};
}

// Models A (cannot load), B (loaded) and C (can load), listed in an order the notifier must sort.
QList<BralixModelRecord> modelsAbc() {
    return {model("C", false, true), model("A", false, false), model("B", true, false)};
}

// Condenses a list into comparable text that keeps its order: A, then a loaded B, then C gives
// "A", "B*", "C". One comparison then checks both sorting and the loaded marks.
QStringList ids(const QList<BralixModelRecord>& models) {
    QStringList out;
    for (const auto& m : models) out << m.id + (m.loaded ? "*" : "");
    return out;
}

// Stands in for the stored model choice, keyed by camera address. Tests write to the map directly
// to prepare a preference and read it to see what was saved.
class MemoryPreferences final : public BralixAiModelPreferences {
public:
    std::map<QString, QString> stored;
    bool failRead = false;
    bool failWrite = false;

    QCoro::Task<std::optional<QString>> preferredModelId(QString ip) override {
        // Because the function contains co_return it is a coroutine, so the exception is kept in
        // the task and surfaces where the notifier awaits it, not at the call itself.
        if (failRead) throw std::runtime_error("store unreadable");
        const auto it = stored.find(ip);
        std::optional<QString> id;
        // An address without an entry yields an empty optional, which differs from a stored id
        // that is no longer listed; the model choice is tested for both.
        if (it != stored.end()) id = it->second;
        co_return id;
    }
    QCoro::Task<void> setPreferredModelId(QString ip, QString modelId) override {
        if (failWrite) throw std::runtime_error("store read-only");
        stored[ip] = modelId;
        co_return;
    }
    QCoro::Task<bool> loadOnStreaming() override { co_return false; }
    QCoro::Task<void> setLoadOnStreaming(bool) override { co_return; }
};

// What the use cases answer and what they were asked, in order.
struct Script {
    // One text line per fake call, in call order, such as "select <ip>:8080" or "codec <ip> h265".
    // Comparing the whole list also proves that no further request was made.
    QStringList calls;
    QList<BralixEntity> discovered;
    // A null pointer means success. Using exception_ptr keeps the dynamic type of the exception,
    // so the notifier can treat a Bralix failure differently from a StateError.
    std::exception_ptr discoverFailure;
    // Not owned: the gate usually lives on the test's stack and has to outlast the operation
    // waiting at it.
    StepGate* discoverGate = nullptr;
    // Describes a camera named "Cam A" with two formats, two codecs and no running stream. The
    // order matters: 1080p30 and h264 come first and are the values later tests expect before a
    // change.
    BralixDeviceConfig config{{true, "Cam A"}, {k1080p30, k720p30}, {kH264, kH265}, {}};
    std::exception_ptr selectFailure;
    StepGate* selectGate = nullptr;
    QList<BralixModelRecord> models = modelsAbc();
    std::exception_ptr modelsFailure;
    std::exception_ptr codecFailure;
    // Returned whatever frame rate was asked for; the requested value shows up in calls instead.
    BralixStreamFormat framerateAnswer = k1080p30;
    BralixStreamFormat resolutionAnswer = k720p30;
    std::exception_ptr startFailure;
    StepGate* startGate = nullptr;
    std::exception_ptr stopFailure;
    std::optional<BralixModelRecord> loadAnswer;
    std::exception_ptr loadFailure;
};

QString yesNo(bool b) { return b ? "true" : "false"; }

// The call is recorded before the wait, so a test can see that the scan began while it is still
// held. The failure is looked up after the wait, so it may be set while the scan is held.
QCoro::Task<QList<BralixEntity>> fakeDiscover(Script* s) {
    s->calls << "discover";
    auto wait = pass(s->discoverGate);
    co_await std::move(wait);
    if (s->discoverFailure) std::rethrow_exception(s->discoverFailure);
    co_return s->discovered;
}
// Same order as the scan: record, wait, fail or answer. The recorded port tells whether the
// notifier used the default or the one found by discovery.
QCoro::Task<BralixDeviceConfig> fakeSelect(Script* s, QString ip, int port) {
    s->calls << QString("select %1:%2").arg(ip).arg(port);
    auto wait = pass(s->selectGate);
    co_await std::move(wait);
    if (s->selectFailure) std::rethrow_exception(s->selectFailure);
    co_return s->config;
}
// Records the codec's short name, the one passed to updateCodecByName, and not its display name.
// There is no gate here, so success or failure comes without waiting.
QCoro::Task<void> fakeCodec(Script* s, BralixEntity device, QString name) {
    s->calls << "codec " + device.ip() + " " + name;
    if (s->codecFailure) std::rethrow_exception(s->codecFailure);
    co_return;
}
QCoro::Task<BralixStreamFormat> fakeFramerate(Script* s, BralixEntity, BralixStreamFormat, int fps) {
    s->calls << "framerate " + QString::number(fps);
    co_return s->framerateAnswer;
}
// The frame rate is optional because a camera may have no current format; it is then recorded as
// "none".
QCoro::Task<BralixStreamFormat> fakeResolution(Script* s, std::optional<int> fps, QString key) {
    s->calls << "resolution " + key + " " + (fps ? QString::number(*fps) : "none");
    co_return s->resolutionAnswer;
}
// Records the streaming flag as the notifier passed it, so a test can tell that the flag was read
// before the start changed it. The model is "none" when no id was given.
QCoro::Task<BralixStreamStatus> fakeStart(Script* s, bool isStreaming, QString ip, int port, bool loadAiModel,
                                          std::optional<QString> modelId) {
    s->calls << QString("start %1:%2 streaming=%3 load=%4 model=%5")
                    .arg(ip)
                    .arg(port)
                    .arg(yesNo(isStreaming))
                    .arg(yesNo(loadAiModel))
                    .arg(modelId.value_or("none"));
    auto wait = pass(s->startGate);
    co_await std::move(wait);
    if (s->startFailure) std::rethrow_exception(s->startFailure);
    co_return BralixStreamStatus{.running = true, .rtspUrl = "rtsp://" + ip + ":8554/stream"};
}
QCoro::Task<BralixStreamStatus> fakeStop(Script* s, bool isStreaming, QString ip, int port) {
    s->calls << QString("stop %1:%2 streaming=%3").arg(ip).arg(port).arg(yesNo(isStreaming));
    if (s->stopFailure) std::rethrow_exception(s->stopFailure);
    // A default status counts as not running, which is what the notifier then records and logs for
    // a stop.
    co_return BralixStreamStatus{};
}
QCoro::Task<QList<BralixModelRecord>> fakeModels(Script* s, QString ip, int port) {
    s->calls << QString("models %1:%2").arg(ip).arg(port);
    if (s->modelsFailure) std::rethrow_exception(s->modelsFailure);
    co_return s->models;
}
// The port is accepted but left out of the recorded text, so expected load calls read "load <ip>
// C" without one.
QCoro::Task<BralixModelRecord> fakeLoad(Script* s, QString ip, QString id, int) {
    s->calls << "load " + ip + " " + id;
    if (s->loadFailure) std::rethrow_exception(s->loadFailure);
    // Without a prepared answer the requested model comes back marked as loaded, with its name
    // built from the id.
    co_return s->loadAnswer.value_or(model(id, true, true));
}

// Builds a failure of the Bralix family, whose message the notifier is expected to copy into its
// error state instead of passing the exception on.
std::exception_ptr bralixFailure(const QString& message) {
    return std::make_exception_ptr(BralixConnectionException(message));
}

// A notifier over scripted use cases, a guard and stored preferences of its own.
class Harness {
public:
    // The initial list plays the part of cameras already discovered before the notifier exists.
    // The collaborators hold a raw pointer to script and the listener holds this, so a Harness
    // must stay at the address where it was built.
    explicit Harness(QList<BralixEntity> initial = {}) {
        Script* s = &script;
        BralixNotifierCollaborators use{
            .discoverDevices = [s] { return fakeDiscover(s); },
            // As the data source does: the held scan answers at once.
            .endDiscoveries =
                [s] {
                    s->calls << "end discoveries";
                    // Opening the gate lets the held fake scan finish, which is how a disposal
                    // test gets its pending task to complete. The check is needed because a script
                    // without a held scan has no gate.
                    if (s->discoverGate) s->discoverGate->open();
                },
            .selectDevice = [s](QString ip, int port) { return fakeSelect(s, std::move(ip), port); },
            .updateCodec = [s](BralixEntity d,
                               QString name) { return fakeCodec(s, std::move(d), std::move(name)); },
            .updateResolution = [s](QList<BralixStreamFormat>, BralixEntity, std::optional<int> fps,
                                    QString key) { return fakeResolution(s, fps, std::move(key)); },
            .updateFramerate = [s](QList<BralixStreamFormat>, BralixEntity d, BralixStreamFormat f,
                                   int fps) { return fakeFramerate(s, std::move(d), std::move(f), fps); },
            .startStreaming =
                [s](std::optional<BralixCodec>, bool streaming, QString ip, int port,
                    std::optional<BralixStreamFormat>, bool load, std::optional<QString> id) {
                    // The codec and format arguments are dropped, so a test cannot check them
                    // through calls; the address, port, streaming flag, load flag and model id are
                    // passed on.
                    return fakeStart(s, streaming, std::move(ip), port, load, std::move(id));
                },
            .stopStreaming = [s](bool streaming, QString ip,
                                 int port) { return fakeStop(s, streaming, std::move(ip), port); },
            .getModels = [s](QString ip, int port) { return fakeModels(s, std::move(ip), port); },
            .loadModel = [s](QString ip, QString id,
                             int port) { return fakeLoad(s, std::move(ip), std::move(id), port); },
            .preferences = preferences,
            .lifecycleGuard = guard,
        };
        notifier = std::make_shared<BralixNotifier>(container, std::move(use), std::move(initial));
        // Counts notifications and not differences in value, so a replacement by an equal state
        // counts too. Tests reset the counter or remember its value before the step they measure.
        notifier->listen(notifier.get(), [this](const BralixState&, const BralixState&) { ++changes; });
    }

    const BralixState& state() const { return notifier->state(); }
    // Gives a null entry for an address that has none, so tests check presence with EXPECT_TRUE or
    // EXPECT_FALSE. The entry is fetched anew on each call, since the notifier replaces entries.
    BralixDeviceStates::Entry entry(const QString& ip = kIp) const { return state().deviceStates.value(ip); }
    // Waits for the complete selection, including the model list, and then clears calls. Tests
    // that check the selection's own requests must call selectDeviceByIp directly, as this helper
    // would wipe them.
    void select(const QString& ip = kIp) {
        await(notifier->selectDeviceByIp(ip));
        script.calls.clear();
    }
    // Keeps only entries with the provider's tag, so an equal message logged under another tag
    // does not change the counts.
    std::vector<LogCapture::Entry> logged(const QString& message) const {
        std::vector<LogCapture::Entry> out;
        for (const auto& e : log.withMessage(message)) {
            if (e.tag == kProviderTag) out.push_back(e);
        }
        return out;
    }

    // Members are built in this order and destroyed in reverse. The notifier comes after script,
    // preferences and guard, so it is destroyed while what its collaborators point to still
    // exists, including the script that endDiscoveries touches.
    LogCapture log;
    ProviderContainer container;
    Script script;
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    std::shared_ptr<MainCameraLifecycleGuard> guard = std::make_shared<MainCameraLifecycleGuard>();
    std::shared_ptr<BralixNotifier> notifier;
    // Tests set this back to zero or compare it with an earlier value.
    int changes = 0;
};

BralixEntity discoveredCamera(const QString& ip, int port) {
    return BralixEntity(
        BralixEntityFields{.ip = ip, .deviceName = "Found " + ip, .mac = "aa:bb", .port = port});
}

// One row of the edge-case table. The discovered list is handed to the Harness before run starts;
// rows that leave it out begin with no known cameras.
struct Case {
    const char* name;
    std::function<void(Harness&)> run;
    QList<BralixEntity> discovered{};
};

// The notifier's behaviour at the edges, each case on a fresh notifier.
TEST(BralixNotifierTest, EdgeCases) {
    // Each row is a name, a body and, for one row, a discovered list. A fatal ASSERT returns from
    // the row's lambda only, so the rows after it still run.
    const std::vector<Case> cases{
        {"an undiscovered address uses port 8080 and shows a loading entry without a MAC",
         [](Harness& h) {
             StepGate gate;
             h.script.selectGate = &gate;
             auto selection = h.notifier->selectDeviceByIp(kIp);
             // After this the selection is held at the gate, which makes the temporary loading
             // entry visible; without the gate the configured entry could already have replaced
             // it.
             settle();
             EXPECT_EQ(h.script.calls, QStringList{"select 127.0.0.2:8080"});
             EXPECT_EQ(h.state().selectedDeviceIp, kIp);
             const auto loading = h.entry();
             ASSERT_TRUE(loading);
             EXPECT_TRUE(loading->isLoading);
             EXPECT_EQ(loading->device.deviceName(), "Loading...");
             EXPECT_EQ(loading->device.mac(), "");
             EXPECT_EQ(loading->device.port(), 8080);
             EXPECT_FALSE(loading->device.isConnected());
             // Formats are absent, not just empty, until the camera has answered.
             EXPECT_FALSE(loading->streamFormats);
             EXPECT_EQ(h.logged("Selecting Bralix device by IP")[0].value("port"), QVariant(8080));
             gate.open();
             await(std::move(selection));
             EXPECT_FALSE(h.entry()->isLoading);
             // Only the finished selection counts as connected; the same flag was false in the
             // loading entry.
             EXPECT_TRUE(h.entry()->device.isConnected());
         }},
        {"a discovered address uses its port, name and MAC",
         [](Harness& h) {
             StepGate gate;
             h.script.selectGate = &gate;
             auto selection = h.notifier->selectDeviceByIp(kIp);
             settle();
             // The wanted camera is second in the discovered list, behind one with port 1. Port
             // 8181 thus proves a lookup by address, as taking the first entry would give 1 and no
             // lookup would give 8080.
             EXPECT_EQ(h.script.calls, QStringList{"select 127.0.0.2:8181"});
             EXPECT_EQ(h.entry()->device.deviceName(), "Found 127.0.0.2");
             EXPECT_EQ(h.logged("Found device in discovered list, using actual port 8181").size(), 1u);
             // The log's port is the default, whatever port is used.
             EXPECT_EQ(h.logged("Selecting Bralix device by IP")[0].value("port"), QVariant(8080));
             gate.open();
             await(std::move(selection));
             // The finished entry merges two sources: MAC and port stay as discovered, while the
             // name "Found ..." is replaced by "Cam A" from the camera's configuration.
             EXPECT_EQ(h.entry()->device.mac(), "aa:bb");
             EXPECT_EQ(h.entry()->device.deviceName(), "Cam A");
             EXPECT_EQ(h.entry()->device.port(), 8181);
         },
         {discoveredCamera("127.0.0.9", 1), discoveredCamera(kIp, 8181)}},
        {"a running stream gives a configured entry that does not stream, with the running format and codec",
         [](Harness& h) {
             // The values match the second format and the second codec, so the result cannot come
             // from simply picking the first of each list.
             h.script.config.streamStatus = {
                 .running = true, .width = 1280, .height = 720, .framerate = 30, .codec = "h265"};
             h.select();
             const auto e = h.entry();
             // A stream that was already running on the camera supplies format and codec but is
             // not taken over as a session: the streaming flag stays false and no status is
             // stored. Only the log tells that it was running.
             EXPECT_FALSE(e->device.isStreaming());
             EXPECT_TRUE(e->device.isConnected());
             EXPECT_TRUE(e->device.initialized());
             EXPECT_EQ(e->device.selectedStreamFormat(), k720p30);
             EXPECT_EQ(e->device.selectedCodec(), kH265);
             EXPECT_FALSE(e->device.streamStatus());
             EXPECT_EQ(e->codecs, (QList<BralixCodec>{kH264, kH265}));
             EXPECT_EQ(e->selectedResolution(), "1280x720");
             const auto done = h.logged("Bralix device selected and configured successfully");
             ASSERT_EQ(done.size(), 1u);
             // The comparison covers the order of the keys as well as their names.
             EXPECT_EQ(dataKeys(done[0].data), QStringList({"ip", "deviceName", "initialized", "formatsCount",
                                                            "codecsCount", "streamRunning"}));
             EXPECT_EQ(done[0].value("streamRunning"), QVariant(true));
         }},
        {"a failed selection removes even an older configured entry and clears the selection",
         [](Harness& h) {
             // Another camera is selected first so the test can tell removing one entry from
             // clearing the whole map. Its entry survives, yet the selection becomes empty and
             // does not fall back to it.
             h.select("127.0.0.3");
             h.select();
             // Set after the first two selections, so the failing one hits an address that already
             // has a configured entry.
             h.script.selectFailure = bralixFailure("Failed to get Bralix system status");
             await(h.notifier->selectDeviceByIp(kIp));
             EXPECT_FALSE(h.entry());
             EXPECT_TRUE(h.state().deviceStates.contains("127.0.0.3"));
             EXPECT_FALSE(h.state().selectedDeviceIp);
             EXPECT_FALSE(h.state().selectedDevice());
             EXPECT_EQ(h.state().error, "Failed to get Bralix system status");
             const auto failed = h.logged("Failed to select Bralix device");
             ASSERT_EQ(failed.size(), 1u);
             EXPECT_EQ(failed[0].level, LogLevel::error);
             EXPECT_EQ(failed[0].error, "Failed to get Bralix system status");
             // The model list is requested after a successful selection only; a failed one ends
             // before that request.
             EXPECT_FALSE(h.script.calls.contains("models 127.0.0.2:8080"));
         }},
        {"a selection failing with something else passes it on",
         [](Harness& h) {
             h.script.selectFailure = std::make_exception_ptr(StateError("broken"));
             // StateError is not a Bralix failure, so the notifier does not turn it into an error
             // message; it reaches the caller and the error state stays empty.
             const auto failure = failureOf([&] { await(h.notifier->selectDeviceByIp(kIp)); });
             EXPECT_TRUE(as<StateError>(failure));
             EXPECT_FALSE(h.state().error);
         }},
        {"the model list is read before the selection completes",
         [](Harness& h) {
             // Called directly because select() would clear the calls checked next. Awaiting the
             // selection covers the model read too, so its result can be checked at once.
             await(h.notifier->selectDeviceByIp(kIp));
             EXPECT_EQ(h.script.calls, QStringList({"select 127.0.0.2:8080", "models 127.0.0.2:8080"}));
             // The script lists C, A, B; the entry holds them sorted.
             EXPECT_EQ(ids(h.entry()->aiModels), QStringList({"A", "B*", "C"}));
             EXPECT_FALSE(h.entry()->isLoadingAiModels);
         }},
        {"a failed model read leaves the camera selected with the failure in aiModelMessage",
         [](Harness& h) {
             h.script.modelsFailure =
                 std::make_exception_ptr(BralixAiModelException("Failed to get Bralix AI models"));
             await(h.notifier->selectDeviceByIp(kIp));
             // A model failure does not undo the selection. The message appears both in the entry
             // and in the notifier's general error, and the loading flag is reset so the list does
             // not look busy forever.
             EXPECT_EQ(h.state().selectedDevice()->ip(), kIp);
             EXPECT_EQ(h.entry()->aiModelMessage, "Failed to get Bralix AI models");
             EXPECT_FALSE(h.entry()->isLoadingAiModels);
             EXPECT_TRUE(h.entry()->aiModels.isEmpty());
             EXPECT_EQ(h.state().error, "Failed to get Bralix AI models");
         }},
        {"without a stored preference the loaded model is chosen",
         [](Harness& h) {
             h.select();
             // A is first in the sorted list and C can be loaded, but neither is taken: being
             // loaded ranks above both.
             EXPECT_EQ(h.entry()->selectedAiModelId, "B");
             EXPECT_EQ(h.entry()->selectedAiModel()->name, "Model B");
         }},
        {"a stored preference that is listed is chosen",
         [](Harness& h) {
             h.preferences->stored[kIp] = "C";
             h.select();
             // The stored choice outranks the loaded model B, although C itself is not loaded.
             EXPECT_EQ(h.entry()->selectedAiModelId, "C");
         }},
        {"a stored preference that is not listed falls back to the loaded model",
         [](Harness& h) {
             h.preferences->stored[kIp] = "gone";
             h.select();
             // An id that is no longer listed is ignored, and the choice goes on as if nothing had
             // been stored.
             EXPECT_EQ(h.entry()->selectedAiModelId, "B");
         }},
        {"an unreadable preference counts as none",
         [](Harness& h) {
             h.preferences->failRead = true;
             h.select();
             // The read error is logged as a warning and does not fail the selection; the loaded
             // model is chosen as without a preference.
             EXPECT_EQ(h.entry()->selectedAiModelId, "B");
             const auto warned = h.logged("Failed to load preferred Bralix AI model");
             ASSERT_EQ(warned.size(), 1u);
             EXPECT_EQ(dataKeys(warned[0].data), QStringList({"ip", "error"}));
         }},
        {"the first loadable model, then the first one, when none is loaded",
         [](Harness& h) {
             h.script.models = {model("A", false, false), model("C", false, true)};
             h.select();
             // No model is loaded, so the loadable C wins over A, which sorts first but cannot
             // load.
             EXPECT_EQ(h.entry()->selectedAiModelId, "C");
             h.script.models = {model("X", false, false), model("A", false, false)};
             // The entry still holds the earlier list with C, so this choice is accepted; changing
             // the script alone does not change the entry before the refresh.
             h.notifier->selectAiModel(kIp, "C");
             await(h.notifier->refreshAiModels(kIp));  // the choice made before is not listed now
             // Neither X nor A is loaded or loadable, so the first after sorting is taken: the
             // script gives X, A and the sorted list gives A, X.
             EXPECT_EQ(h.entry()->selectedAiModelId, "A");
             h.script.models = {};
             await(h.notifier->refreshAiModels(kIp));
             // An empty list leaves no selection instead of keeping the earlier id A.
             EXPECT_FALSE(h.entry()->selectedAiModelId);
         }},
        {"loading C marks only C loaded and tells its name",
         [](Harness& h) {
             h.select();
             h.notifier->selectAiModel(kIp, "C");
             // The preference is saved in a task that selectAiModel does not hand back, so the
             // test has to let it run before reading the map.
             settle();
             EXPECT_EQ(h.preferences->stored[kIp], "C");
             const auto loaded = await(h.notifier->loadSelectedAiModel(kIp));
             // There is no second "models" request: the notifier updates its list from the load's
             // answer, setting C and taking the mark off B.
             EXPECT_EQ(h.script.calls, QStringList{"load 127.0.0.2 C"});
             ASSERT_TRUE(loaded);
             EXPECT_EQ(loaded->id, "C");
             EXPECT_EQ(ids(h.entry()->aiModels), QStringList({"A", "B", "C*"}));
             EXPECT_EQ(h.entry()->aiModelMessage, "Loaded Model C");
             EXPECT_FALSE(h.entry()->isLoadingSelectedAiModel);
         }},
        {"a model that cannot load, or none chosen, is not sent to the camera",
         [](Harness& h) {
             h.select();
             h.notifier->selectAiModel(kIp, "A");
             // The refusal is decided from the canLoad flag in the entry, giving an empty result
             // and a message instead of an exception.
             EXPECT_FALSE(await(h.notifier->loadSelectedAiModel(kIp)));
             EXPECT_EQ(h.entry()->aiModelMessage, "Selected model cannot load");
             h.notifier->selectAiModel(kIp, "unknown");
             // An unknown id leaves the previous choice in place and is only logged.
             EXPECT_EQ(h.entry()->selectedAiModelId, "A");
             EXPECT_EQ(h.logged("Cannot select AI model: model not found").size(), 1u);
             h.script.models = {};
             // Refreshing with an empty list is how this case reaches the state without a chosen
             // model.
             await(h.notifier->refreshAiModels(kIp));
             EXPECT_FALSE(await(h.notifier->loadSelectedAiModel(kIp)));
             EXPECT_EQ(h.entry()->aiModelMessage, "Select a model first");
             // A substring check over all recorded calls; it works here because the case makes no
             // start call, whose text would contain "load=" as well.
             EXPECT_FALSE(h.script.calls.join(",").contains("load"));
         }},
        {"a failed load keeps the list and tells why",
         [](Harness& h) {
             h.select();
             h.notifier->selectAiModel(kIp, "C");
             h.script.loadFailure =
                 std::make_exception_ptr(BralixAiModelException("Failed to load Bralix AI model"));
             EXPECT_FALSE(await(h.notifier->loadSelectedAiModel(kIp)));
             EXPECT_EQ(h.entry()->aiModelMessage, "Failed to load Bralix AI model");
             EXPECT_EQ(h.state().error, "Failed to load Bralix AI model");
             // The old list is kept, B included as the loaded one: the marks move only after the
             // camera has confirmed the load.
             EXPECT_EQ(ids(h.entry()->aiModels), QStringList({"A", "B*", "C"}));
             EXPECT_FALSE(h.entry()->isLoadingSelectedAiModel);
         }},
        {"registering an uploaded model replaces the one with its id in place",
         [](Harness& h) {
             h.select();
             BralixModelRecord c = model("C", false, true);
             c.name = "Model C v2";
             h.notifier->registerUploadedAiModel(kIp, c);
             // Bound into the entry now held by the state, so it is read before anything can
             // replace that entry; settle comes after the last use.
             const auto& models = h.entry()->aiModels;
             ASSERT_EQ(models.size(), 3);
             EXPECT_EQ(models[2].name, "Model C v2");
             // Registering also selects the model, replacing B, and saves it as the preference
             // just as a manual choice does.
             EXPECT_EQ(h.entry()->selectedAiModelId, "C");
             EXPECT_EQ(h.entry()->aiModelMessage, "Uploaded Model C v2");
             settle();
             EXPECT_EQ(h.preferences->stored[kIp], "C");
         }},
        {"registering an uploaded model with a new id adds it in display order",
         [](Harness& h) {
             h.select();
             BralixModelRecord up = model("U", false, true);
             up.name = "Ant";
             up.source = BralixModelSource::uploaded;
             // The failing write shows that the list change does not depend on saving: the model
             // is added, and the failure ends as a single warning.
             h.preferences->failWrite = true;
             h.notifier->registerUploadedAiModel(kIp, up);
             EXPECT_EQ(ids(h.entry()->aiModels),
                       QStringList({"U", "A", "B*", "C"}));  // uploaded before other
             settle();
             const auto warned = h.logged("Failed to save preferred Bralix AI model");
             ASSERT_EQ(warned.size(), 1u);
             EXPECT_EQ(dataKeys(warned[0].data), QStringList({"ip", "modelId", "error"}));
         }},
        {"a codec name no codec has is logged and nothing is called",
         [](Harness& h) {
             h.select();
             const auto before = h.entry();
             await(h.notifier->updateCodecByName(kIp, "vp9"));
             EXPECT_TRUE(h.script.calls.isEmpty());
             // Compares the entry object, not its values, so it proves that the entry was not even
             // replaced by an equal one.
             EXPECT_EQ(h.entry(), before);
             const auto warned = h.logged("Codec not found");
             ASSERT_EQ(warned.size(), 1u);
             EXPECT_EQ(dataKeys(warned[0].data), QStringList({"ip", "codecName"}));
         }},
        {"a codec change by name reaches the camera and the entry",
         [](Harness& h) {
             h.select();
             // The name is matched against the codecs in the entry, and the matching kH265 is what
             // ends up selected in place of the initial kH264.
             await(h.notifier->updateCodecByName(kIp, "h265"));
             EXPECT_EQ(h.script.calls, QStringList{"codec 127.0.0.2 h265"});
             EXPECT_EQ(h.entry()->device.selectedCodec(), kH265);
             EXPECT_EQ(h.logged("Codec updated successfully")[0].value("codec"), QVariant("h265"));
         }},
        {"a codec change failing with something else is logged as such, not as an unknown codec",
         [](Harness& h) {
             h.select();
             h.script.codecFailure = std::make_exception_ptr(std::runtime_error("socket gone"));
             // The await must not throw: unlike the selection, a codec change by name catches
             // other exceptions too and reports them as a warning, leaving the old codec selected.
             await(h.notifier->updateCodecByName(kIp, "h265"));
             EXPECT_TRUE(h.logged("Codec not found").empty());
             const auto warned = h.logged("Failed to update codec");
             ASSERT_EQ(warned.size(), 1u);
             EXPECT_EQ(warned[0].level, LogLevel::warning);
             EXPECT_EQ(dataKeys(warned[0].data), QStringList({"ip", "codecName", "error"}));
             EXPECT_TRUE(warned[0].value("error")->toString().contains("socket gone"));
             EXPECT_EQ(h.entry()->device.selectedCodec(), kH264);
         }},
        {"a Bralix failure of a codec change goes into error",
         [](Harness& h) {
             h.select();
             h.script.codecFailure = bralixFailure("Failed to update Bralix codec");
             await(h.notifier->updateCodec(kIp, kH265));
             // A Bralix failure is logged at error level and shown in the state, where a foreign
             // exception in the change by name is logged as a warning.
             EXPECT_EQ(h.state().error, "Failed to update Bralix codec");
             const auto failed = h.logged("Failed to update codec");
             ASSERT_EQ(failed.size(), 1u);
             EXPECT_EQ(failed[0].level, LogLevel::error);
             EXPECT_EQ(h.entry()->device.selectedCodec(), kH264);
         }},
        {"a frame rate without a current format calls nothing",
         [](Harness& h) {
             // Without formats the finished entry has no current format, and a new frame rate has
             // nothing to be applied to.
             h.script.config.streamFormats = {};
             h.select();
             await(h.notifier->updateFramerate(kIp, 60));
             EXPECT_TRUE(h.script.calls.isEmpty());
             EXPECT_EQ(h.logged("Cannot update framerate: no current format available").size(), 1u);
         }},
        {"a resolution change that moves the frame rate says so",
         [](Harness& h) {
             h.select();
             // The camera starts at 1080p with 30 fps; the answer keeps the wanted size but drops
             // to 15 fps, so old and new rate differ and the adjustment message is due.
             h.script.resolutionAnswer = {"NV12", 1280, 720, 15};
             await(h.notifier->updateResolution(kIp, "1280x720"));
             // The trailing 30 is the current frame rate, passed along so the use case can try to
             // keep it.
             EXPECT_EQ(h.script.calls, QStringList{"resolution 1280x720 30"});
             EXPECT_EQ(h.entry()->selectedResolution(), "1280x720");
             const auto adjusted = h.logged("Resolution updated with framerate adjustment");
             ASSERT_EQ(adjusted.size(), 1u);
             EXPECT_EQ(dataKeys(adjusted[0].data),
                       QStringList({"ip", "resolution", "oldFramerate", "newFramerate"}));
         }},
        {"an empty discovery list keeps every entry and the selection",
         [](Harness& h) {
             h.select();
             // A list without the selected camera comes first, then an empty one. Neither touches
             // the entries or the selection, since discovery results replace only the discovered
             // list.
             h.notifier->updateDiscoveredDevices({discoveredCamera("127.0.0.5", 80)});
             h.notifier->updateDiscoveredDevices({});
             EXPECT_TRUE(h.state().discoveredDevices.isEmpty());
             EXPECT_EQ(h.state().selectedDeviceIp, kIp);
             EXPECT_TRUE(h.entry());
         }},
        {"deselecting keeps the entry",
         [](Harness& h) {
             h.select();
             h.notifier->deselectDevice();
             EXPECT_FALSE(h.state().selectedDeviceIp);
             // Only the selection is cleared, so the camera's settings stay available by address.
             EXPECT_TRUE(h.entry());
         }},
        {"stopping an unknown address fails with Device not found and changes nothing",
         [](Harness& h) {
             h.changes = 0;
             // The address has no entry, so the call fails before a request, a state change or a
             // notification; the checks below cover all three.
             const auto failure = failureOf([&] { await(h.notifier->stopStreamingSession("127.0.0.7")); });
             const auto e = as<BralixConnectionException>(failure);
             ASSERT_TRUE(e);
             EXPECT_EQ(e->message(), "Device not found");
             EXPECT_EQ(h.changes, 0);
             EXPECT_TRUE(h.script.calls.isEmpty());
             EXPECT_EQ(h.logged("Cannot stop streaming session: device not found").size(), 1u);
         }},
        {"start and stop mark the camera and record the status",
         [](Harness& h) {
             h.select();
             const auto status = await(h.notifier->startStreamingSession(kIp, true));
             // The flag is still false because it is taken from the entry before the start, and
             // model B is the one chosen at selection.
             EXPECT_EQ(h.script.calls, QStringList{"start 127.0.0.2:8080 streaming=false load=true model=B"});
             EXPECT_TRUE(h.entry()->device.isStreaming());
             EXPECT_EQ(h.entry()->device.streamStatus(), status);
             EXPECT_EQ(h.logged("Streaming session started")[0].value("rtspUrl"),
                       QVariant("rtsp://127.0.0.2:8554/stream"));
             await(h.notifier->stopStreamingSession(kIp));
             // Now the flag is true: the successful start was written to the entry, and the stop
             // reads it from there.
             EXPECT_EQ(h.script.calls.last(), "stop 127.0.0.2:8080 streaming=true");
             EXPECT_FALSE(h.entry()->device.isStreaming());
             EXPECT_EQ(h.logged("Streaming session stopped")[0].value("running"), QVariant(false));
         }},
        {"a failed start is recorded and raised again",
         [](Harness& h) {
             h.select();
             h.script.startFailure =
                 std::make_exception_ptr(BralixStreamException("Failed to start Bralix stream"));
             const auto failure = failureOf([&] { await(h.notifier->startStreamingSession(kIp, false)); });
             // The caller gets the original exception type, and the state keeps the message as
             // well; the camera is not marked as streaming.
             EXPECT_TRUE(as<BralixStreamException>(failure));
             EXPECT_EQ(h.state().error, "Failed to start Bralix stream");
             EXPECT_FALSE(h.entry()->device.isStreaming());
             EXPECT_EQ(h.logged("Failed to start streaming session").size(), 1u);
         }},
        {"a sync replaces the camera record of its entry",
         [](Harness& h) {
             h.select();
             // The entry is found by the address inside the given record, and the record replaces
             // the old one without a request to the camera.
             h.notifier->syncSelectedDevice(h.entry()->device.copyWith({.isStreaming = true}));
             EXPECT_TRUE(h.entry()->device.isStreaming());
             // A record whose address has no entry is not added; it is only logged.
             h.notifier->syncSelectedDevice(discoveredCamera("127.0.0.8", 1));
             EXPECT_EQ(h.logged("Cannot sync selected device: device not found").size(), 1u);
         }},
        {"a replacement by equal values still notifies",
         [](Harness& h) {
             h.notifier->updateDiscoveredDevices({discoveredCamera("127.0.0.5", 80)});
             h.changes = 0;
             h.notifier->updateDiscoveredDevices({discoveredCamera("127.0.0.5", 80)});
             h.notifier->deselectDevice();
             // One notification for the equal list and one for a deselection with nothing
             // selected: the notifier does not filter out replacements that change nothing.
             EXPECT_EQ(h.changes, 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Harness per row keeps scripts, preferences and state from leaking into the next
        // one; the trace adds the row's name to a failure.
        Harness h(c.discovered);
        c.run(h);
    }
}

TEST(BralixNotifierTest, ManualDiscoveryReportsItsResultOrKeepsTheOldList) {
    Harness h;
    const QList<BralixEntity> two{discoveredCamera("127.0.0.2", 80), discoveredCamera("127.0.0.3", 80)};
    h.script.discovered = two;
    StepGate gate;
    h.script.discoverGate = &gate;
    auto scan = h.notifier->discoverDevices();
    // Holds the scan at the gate so the discovering flag can be seen while it is set.
    settle();
    EXPECT_TRUE(h.state().isDiscovering);
    gate.open();
    await(std::move(scan));
    EXPECT_EQ(h.state().discoveredDevices, two);
    EXPECT_FALSE(h.state().isDiscovering);
    EXPECT_EQ(h.log.find("Starting manual Bralix discovery")->value("timeout"), QVariant(5));
    EXPECT_EQ(h.logged("Bralix discovery successful")[0].value("devicesFound"), QVariant(2));

    // The gate is still assigned but already open, so the second scan runs straight into this
    // failure.
    h.script.discoverFailure =
        std::make_exception_ptr(BralixDiscoveryException("Failed to discover Bralix devices"));
    await(h.notifier->discoverDevices());
    // The failed scan leaves the earlier list of two in place, while the flag is reset and the
    // error is set.
    EXPECT_EQ(h.state().discoveredDevices, two);
    EXPECT_FALSE(h.state().isDiscovering);
    EXPECT_EQ(h.state().error, "Failed to discover Bralix devices");
    EXPECT_EQ(h.logged("Bralix discovery failed").size(), 1u);

    // A background result changes the list alone.
    h.notifier->updateDiscoveredDevices({});
    // The list was just replaced by an empty one, yet the message of the failed manual scan
    // remains.
    EXPECT_EQ(h.state().error, "Failed to discover Bralix devices");
}

// At exit nothing runs the event loop for a whole listening window: disposal ends the scan, and
// the late answer changes nothing.
TEST(BralixNotifierTest, DisposalEndsARunningDiscoveryWithoutNotifying) {
    Harness h;
    h.script.discovered = {discoveredCamera("127.0.0.2", 80)};
    StepGate gate;
    h.script.discoverGate = &gate;
    bool ended = false;
    // The wrapper sets its flag only after the awaited discovery returns normally; an exception
    // would leave it false. It captures nothing and takes its inputs as parameters, which are kept
    // in the coroutine's frame while it is suspended.
    auto watch = [](QCoro::Task<void> discovery, bool* out) -> QCoro::Task<void> {
        co_await std::move(discovery);
        *out = true;
    };
    auto watching = watch(h.notifier->discoverDevices(), &ended);
    settle();
    ASSERT_TRUE(h.state().isDiscovering);
    // Remembered instead of reset, because the start of the scan has already caused notifications.
    const int changes = h.changes;

    // Drops the harness's reference to the notifier while the scan is held. The test never opens
    // the gate itself, so the scan can finish only through endDiscoveries, which opens it.
    h.notifier.reset();
    settle();
    EXPECT_TRUE(ended) << "the discovery's wait ended with its notifier";
    // The order shows that disposal asked for the end after the scan had begun, and that it asked
    // once.
    EXPECT_EQ(h.script.calls, (QStringList{"discover", "end discoveries"}));
    EXPECT_EQ(h.changes, changes);
    EXPECT_TRUE(h.logged("Bralix discovery successful").empty());

    // Disposed while idle, nothing is ended.
    Harness idle;
    // With no scan running, destroying the notifier makes no call, so endDiscoveries is tied to a
    // pending discovery.
    idle.notifier.reset();
    EXPECT_TRUE(idle.script.calls.isEmpty());
}

// The derived providers hand out the entry object itself and speak up only when it is replaced.
TEST(BralixNotifierTest, DerivedEntriesChangeOnlyWithTheirEntry) {
    LogCapture log;
    ProviderContainer container;
    Harness h;
    // The container gets the harness's notifier, so the derived providers follow the one whose use
    // cases are scripted.
    container.overrideWith(bralixProvider, h.notifier);
    // Both providers are read and listened to before the selection, otherwise the early steps of
    // the selection would be missing from the counts.
    auto& selected = container.read(selectedBralixDeviceStateProvider);
    auto& other = container.read(bralixDeviceStateProvider, QString("127.0.0.3"));
    int selectedChanges = 0;
    int otherChanges = 0;
    selected.listen(&selected, [&](const auto&, const auto&) { ++selectedChanges; });
    other.listen(&other, [&](const auto&, const auto&) { ++otherChanges; });

    h.select();
    EXPECT_EQ(selected.state(), h.entry());  // the very object
    EXPECT_EQ(selectedChanges, 4);           // loading, configured, models loading, models read
    // The second provider is bound to another address and stays silent through four changes of the
    // selected entry.
    EXPECT_EQ(otherChanges, 0);

    selectedChanges = 0;
    h.notifier->updateDiscoveredDevices({});
    // The notifier's state did change here, but the selected entry object is the same, and that is
    // what the provider compares.
    EXPECT_EQ(selectedChanges, 0);
    // Equal values in a new entry are still a new entry.
    h.notifier->syncSelectedDevice(h.entry()->device);
    EXPECT_EQ(selectedChanges, 1);
    EXPECT_EQ(selected.state(), h.entry());

    h.notifier->deselectDevice();
    // Deselecting empties the provider of the selected entry, while the one read by address still
    // returns the entry.
    EXPECT_EQ(selected.state(), nullptr);
    EXPECT_EQ(container.read(bralixDeviceStateProvider, kIp).state(), h.entry());
}

// Stream start and stop wait their turn in the lifecycle guard.
TEST(BralixNotifierTest, AStartQueuedBehindAnotherGuardedActionRunsAfterIt) {
    Harness h;
    h.select();
    StepGate first;
    QStringList order;
    // This action holds the guard until its gate opens, standing in for other camera work under
    // way when the start is requested.
    auto earlier = h.guard->runExclusive([&](const MainCameraLifecycleOwnership&) -> QCoro::Task<void> {
        order << "earlier begins";
        auto wait = pass(&first);
        co_await std::move(wait);
        order << "earlier ends";
    });
    auto start = h.notifier->startStreamingSession(kIp, false);
    settle();
    EXPECT_EQ(order, QStringList{"earlier begins"});
    // The start has been requested, but its use case has not been reached: the notifier waits for
    // the guard before it talks to the camera.
    EXPECT_TRUE(h.script.calls.isEmpty());

    // Opening the gate ends the earlier action, which frees the guard for the start. Both tasks
    // are awaited, so the checks below see the final state.
    first.open();
    await(std::move(earlier));
    await(std::move(start));
    EXPECT_EQ(order, QStringList({"earlier begins", "earlier ends"}));
    EXPECT_EQ(h.script.calls.size(), 1);
    EXPECT_TRUE(h.entry()->device.isStreaming());
}

TEST(BralixNotifierTest, AnInTransactionCallWithAStaleTokenFailsBeforeAnyRequest) {
    Harness h;
    h.select();
    std::optional<MainCameraLifecycleOwnership> kept;
    await(h.guard->runExclusive([&](const MainCameraLifecycleOwnership& o) -> QCoro::Task<void> {
        // Copies the token out of its run. The run is over by the time the copy is used, so the
        // copy no longer stands for an active ownership.
        kept = o;
        co_return;
    }));
    ASSERT_TRUE(kept);
    const int before = h.changes;
    // Both the start and the stop variant are tried with the same stale token.
    for (const bool start : {true, false}) {
        const auto failure = failureOf([&] {
            if (start) {
                await(h.notifier->startStreamingSessionInTransaction(*kept, kIp, false));
            } else {
                await(h.notifier->stopStreamingSessionInTransaction(*kept, kIp));
            }
        });
        const auto e = as<StateError>(failure);
        ASSERT_TRUE(e) << start;
        EXPECT_EQ(e->message(), "Main camera lifecycle ownership is not active.");
    }
    EXPECT_TRUE(h.script.calls.isEmpty());
    // The token is checked first: a stale one leads to no request and no notification, and the
    // caller gets a StateError.
    EXPECT_EQ(h.changes, before);

    // Inside a run of its own the token is good.
    await(h.guard->runExclusive([&](const MainCameraLifecycleOwnership& o) {
        // Returns the notifier's task with the token of the current run, so the call needs no
        // second turn in the guard. Requesting one from inside the run would mean waiting for
        // itself.
        return h.notifier->startStreamingSessionInTransaction(o, kIp, false);
    }));
    EXPECT_EQ(h.script.calls.size(), 1);
}

// Notes the requested length and finishes at once. The list comes in as a pointer parameter, so
// the coroutine does not depend on the lambda that called it.
QCoro::Task<void> notePause(QStringList* pauses, int ms) {
    *pauses << QString::number(ms);
    co_return;
}

// The notifier over the real use cases, repository and data source, against the simulated camera.
TEST(BralixNotifierRoadTest, SelectStartAndStopReachTheCameraInOrder) {
    BralixCameraRig rig;
    ASSERT_TRUE(rig.start());
    bralixsim::SimCamera* camera = rig.camera();
    QStringList requests;
    QObject::connect(camera, &bralixsim::SimCamera::requestHandled, [&](const bralixsim::RequestRecord& r) {
        // Requests that are not answered with status 200 get a suffix, so the exact lists below
        // prove success as well as order.
        requests << QString::fromLatin1(r.method + ' ' + r.rawPath) + (r.status == 200 ? "" : " -> failed");
    });

    LogCapture log;
    ProviderContainer container;
    // Keeps preferences in memory, so the test neither reads nor changes settings stored on the
    // machine.
    container.overrideWith<PreferenceStore>(preferenceStoreProvider,
                                            std::make_shared<InMemoryPreferenceStore>());
    // The real use cases; only their pauses are skipped.
    BralixSessionWaits waits;
    QStringList pauses;
    // Replaces waiting by noting, while the use cases still ask for their pauses in the usual
    // places.
    waits.wait = [&pauses](int ms) { return notePause(&pauses, ms); };
    container.overrideFactory<StartStreamingSessionUseCase>(
        startStreamingSessionUseCaseProvider, [&waits](ProviderContainer& c) {
            return std::make_shared<StartStreamingSessionUseCase>(c.readShared(bralixRepositoryProvider),
                                                                  waits);
        });
    container.overrideFactory<StopStreamingSessionUseCase>(
        stopStreamingSessionUseCaseProvider, [&waits](ProviderContainer& c) {
            return std::make_shared<StopStreamingSessionUseCase>(c.readShared(bralixRepositoryProvider),
                                                                 waits);
        });
    // Read after the overrides are set, so the notifier is built with the noted pauses and the
    // in-memory preferences.
    auto& notifier = container.read(bralixProvider);
    // As the background discovery would report it.
    notifier.updateDiscoveredDevices({BralixEntity(BralixEntityFields{
        .ip = camera->address(), .deviceName = camera->state().deviceName, .port = camera->httpPort()})});

    // The camera was reported as discovered first, which gives the selection its real HTTP port;
    // an unknown address would be tried on 8080.
    await(notifier.selectDeviceByIp(camera->address()));
    const auto entry = notifier.state().selectedDeviceState();
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->device.isConnected());
    EXPECT_EQ(entry->device.port(), camera->httpPort());
    EXPECT_FALSE(entry->aiModels.isEmpty());
    // One selection makes four configuration requests and then the model request, the same order
    // the scripted cases show with "select" followed by "models".
    EXPECT_EQ(requests, QStringList({"GET /system/status", "GET /stream/formats", "GET /stream/codecs",
                                     "GET /stream/status", "GET /ai/models"}));

    // Cleared between steps, so each expected list covers one operation.
    requests.clear();
    const BralixStreamStatus started = await(notifier.startStreamingSession(camera->address(), false));
    EXPECT_TRUE(started.running);
    EXPECT_EQ(started.rtspUrl, camera->rtspUrl());
    EXPECT_TRUE(notifier.state().selectedDevice()->isStreaming());
    // The status is read before the start and again after it; the second read is made once the
    // camera has been told to start.
    EXPECT_EQ(requests, QStringList({"GET /stream/status", "POST /stream/start", "GET /stream/status"}));
    EXPECT_TRUE(camera->state().running);

    requests.clear();
    const BralixStreamStatus stopped = await(notifier.stopStreamingSession(camera->address()));
    EXPECT_FALSE(stopped.running);
    EXPECT_FALSE(notifier.state().selectedDevice()->isStreaming());
    // The stop follows the same pattern, with the status read on both sides of the request.
    EXPECT_EQ(requests, QStringList({"GET /stream/status", "POST /stream/stop", "GET /stream/status"}));
    EXPECT_FALSE(camera->state().running);
    // The start and the stop together asked for 500 + 1000 + 500 = 2000 ms, noted in this order
    // without the test spending that time.
    EXPECT_EQ(pauses, QStringList({"500", "1000", "500"}));
    // No step of the whole run left a message behind.
    EXPECT_FALSE(notifier.state().error);
}

}  // namespace
}  // namespace zv::test

#include "bralix_notifier_test.moc"
