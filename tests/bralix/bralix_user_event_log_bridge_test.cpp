// The Bralix activity log: each rule over a previous and a new state, and the bridge over a real
// notifier whose camera answers are faked.
#include "features/bralix/presentation/providers/bralix_user_event_log_bridge.h"

#include <vector>

#include <QStringList>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/bralix/di/bralix_state_providers.h"
#include "features/bralix/domain/exceptions/bralix_exceptions.h"
#include "features/bralix/presentation/state/bralix_state.h"
#include "features/main_camera/domain/services/main_camera_lifecycle_guard.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

const QString kLogIp = QStringLiteral("127.0.0.2");
// The two formats differ only in size, so a format change shows up in the log text as 1920 x 1080
// turning into 1280 x 720.
const BralixStreamFormat kLog1080p30{"NV12", 1920, 1080, 30};
const BralixStreamFormat kLog720p30{"NV12", 1280, 720, 30};
const BralixCodec kLogH264{"h264", "H.264 / AVC", true};
const BralixCodec kLogMjpeg{"mjpeg", "Motion JPEG", true};

// The parts of a camera's state that the rule cases vary. The defaults describe a connected, idle
// camera with a format and a codec chosen and nothing loading, so a case sets just the fields in
// which it differs.
struct LogCam {
    bool connected = true;
    bool streaming = false;
    std::optional<BralixStreamFormat> format = kLog1080p30;
    std::optional<BralixCodec> codec = kLogH264;
    bool loading = false;
    // Carries both success and failure texts. The rules have to tell them apart by the text and by
    // what was loading before.
    std::optional<QString> modelMessage{};
    bool loadingModel = false;
    bool loadingModels = false;
};

BralixDeviceStates::Entry logEntry(const LogCam& c) {
    BralixDeviceState s{.device = BralixEntity(BralixEntityFields{.ip = kLogIp,
                                                                  .deviceName = "Cam",
                                                                  .port = 8080,
                                                                  .isConnected = c.connected,
                                                                  .isStreaming = c.streaming,
                                                                  .selectedStreamFormat = c.format,
                                                                  .selectedCodec = c.codec}),
                        .isLoading = c.loading,
                        .isLoadingAiModels = c.loadingModels,
                        .isLoadingSelectedAiModel = c.loadingModel,
                        .aiModelMessage = c.modelMessage};
    return std::make_shared<const BralixDeviceState>(std::move(s));
}

// A state with the camera selected (when given) and that many discovered cameras.
BralixState logState(std::optional<LogCam> cam, bool discovering = false, int discovered = 0,
                     std::optional<QString> error = std::nullopt) {
    // Passing {} for cam gives an empty optional, not a default LogCam: the state then has no
    // device entry and no selection. To get a default camera, pass a LogCam such as idle.
    BralixState s;
    for (int i = 0; i < discovered; ++i) {
        s.discoveredDevices << BralixEntity(
            BralixEntityFields{.ip = QStringLiteral("127.0.0.%1").arg(i + 2)});
    }
    s.isDiscovering = discovering;
    s.error = std::move(error);
    if (cam) {
        // The map key and selectedDeviceIp must be the same address, or the selection would point
        // at no entry.
        s.deviceStates.insert(kLogIp, logEntry(*cam));
        s.selectedDeviceIp = kLogIp;
    }
    return s;
}

// Flattens each record to "severity|title|message|details", with "-" for absent details, so a
// whole list compares in one step and a mismatch prints readably. Record order is kept, which lets
// the cases check rule order too.
QStringList logLines(const QList<BralixUserEventLogRecord>& records) {
    QStringList out;
    for (const auto& r : records) {
        out << (r.severity == UserEventLogSeverity::warning ? "warning|" : "info|") + r.title + "|" +
                   r.message + "|" + r.details.value_or("-");
    }
    return out;
}

// Feeds pairs of states straight to the rule function, with no notifier or container. An empty
// expected list means the change must stay out of the log.
TEST(BralixUserEventLogRulesTest, EachChangeGivesItsEntriesInRuleOrder) {
    struct Case {
        const char* what;
        BralixState previous;
        BralixState next;
        QStringList expected;
    };
    const LogCam idle;
    LogCam streaming = idle;
    streaming.streaming = true;
    // Removing the format from both the idle and the streaming camera keeps the format equal on
    // both sides, so only the stream rule can fire and its wording without a size is tested.
    LogCam streamingNoFormat = streaming;
    streamingNoFormat.format.reset();
    LogCam idleNoFormat = idle;
    idleNoFormat.format.reset();
    // Two changes in one step: the case expects two records, the format first and the codec
    // second.
    LogCam both = idle;
    both.format = kLog720p30;
    both.codec = kLogMjpeg;
    // Starts streaming and changes format at once. The start message must already quote the new
    // 1280 x 720 size, and the format record follows it.
    LogCam startedAt720 = streaming;
    startedAt720.format = kLog720p30;
    // A selected camera whose configuration has not arrived: not connected, no format, no codec,
    // still loading. Moving from this to idle is what makes a selection "ready".
    LogCam loadingEntry{.connected = false, .format = std::nullopt, .codec = std::nullopt, .loading = true};
    LogCam loadingModel = idle;
    loadingModel.loadingModel = true;
    LogCam loaded = idle;
    // The outer spaces are deliberate: the expected message is "Loaded Demo Model." with the
    // spaces trimmed and a full stop added.
    loaded.modelMessage = QStringLiteral(" Loaded Demo Model ");
    LogCam loadedAndStreaming = loaded;
    loadedAndStreaming.streaming = true;
    LogCam loadFailed = idle;
    // The expected details are just "model refused": the "Exception: " prefix goes, and so does
    // everything from the line break on.
    loadFailed.modelMessage = QStringLiteral("Exception: model refused\n#0 stack");
    LogCam noModel = idle;
    // A hint to the user rather than the outcome of a load, so no record is expected.
    noModel.modelMessage = QStringLiteral("Select a model first");
    LogCam listingModels = idle;
    listingModels.loadingModels = true;
    LogCam listFailed = idle;
    // Set against listingModels, this is a failure to fetch the list, not to load a model. It must
    // give no record although the text begins with "Failed".
    listFailed.modelMessage = QStringLiteral("Failed to load AI models");

    // Discovery records need isDiscovering to go from true to false. The background case has it
    // false on both sides, so three new cameras log nothing. The counts 0, 1 and 2 check the
    // plural: only 1 gives "device". A blank error is treated as no error, and a real one turns
    // the record into a warning.
    const std::vector<Case> cases{
        {"discovery finds one",
         logState({}, true),
         logState({}, false, 1),
         {"info|Bralix discovery completed|1 Bralix device found.|-"}},
        {"discovery finds two",
         logState({}, true),
         logState({}, false, 2),
         {"info|Bralix discovery completed|2 Bralix devices found.|-"}},
        {"discovery finds none",
         logState({}, true),
         logState({}, false, 0),
         {"info|Bralix discovery completed|0 Bralix devices found.|-"}},
        {"discovery fails",
         logState({}, true),
         logState({}, false, 0, "Exception: no interface\nmore"),
         {"warning|Bralix discovery failed|No Bralix discovery result could be loaded.|no interface"}},
        {"a blank error counts as success",
         logState({}, true),
         logState({}, false, 1, "  "),
         {"info|Bralix discovery completed|1 Bralix device found.|-"}},
        {"background discovery", logState({}), logState({}, false, 3), {}},
        {"selection becomes ready",
         logState(loadingEntry),
         logState(idle),
         {"info|Bralix selected|Cam (127.0.0.2) is ready.|Encoder configuration is loaded."}},
        {"ready only once", logState(idle), logState(idle), {}},
        {"first entry ready",
         logState({}),
         logState(idle),
         {"info|Bralix selected|Cam (127.0.0.2) is ready.|Encoder configuration is loaded."}},
        {"still loading", logState({}), logState(loadingEntry), {}},
        {"stream started at a format",
         logState(idle),
         logState(streaming),
         {"info|Bralix stream started|Cam (127.0.0.2) streaming at 1920 x 1080 @ 30 fps.|-"}},
        {"stream started without a format",
         logState(idleNoFormat),
         logState(streamingNoFormat),
         {"info|Bralix stream started|Cam (127.0.0.2) is streaming.|-"}},
        {"stream stopped",
         logState(streaming),
         logState(idle),
         {"info|Bralix stream stopped|Cam (127.0.0.2) stopped streaming.|-"}},
        {"format then codec",
         logState(idle),
         logState(both),
         {"info|Bralix format changed|Cam (127.0.0.2) set to 1280 x 720 @ 30 fps.|-",
          "info|Bralix codec changed|Cam (127.0.0.2) codec set to mjpeg.|-"}},
        {"stream before format",
         logState(idle),
         logState(startedAt720),
         {"info|Bralix stream started|Cam (127.0.0.2) streaming at 1280 x 720 @ 30 fps.|-",
          "info|Bralix format changed|Cam (127.0.0.2) set to 1280 x 720 @ 30 fps.|-"}},
        {"model loaded",
         logState(loadingModel),
         logState(loaded),
         {"info|Bralix AI model updated|Cam (127.0.0.2): Loaded Demo Model.|-"}},
        {"loaded message kept through another change",
         logState(loaded),
         logState(loadedAndStreaming),
         {"info|Bralix stream started|Cam (127.0.0.2) streaming at 1920 x 1080 @ 30 fps.|-"}},
        {"model load failed",
         logState(loadingModel),
         logState(loadFailed),
         {"warning|Bralix AI model failed|Cam (127.0.0.2): AI model operation failed.|model refused"}},
        {"select a model first", logState(idle), logState(noModel), {}},
        {"model list failed", logState(listingModels), logState(listFailed), {}},
    };
    for (const Case& c : cases) {
        // The case name is printed on failure, since the loop gives all cases the same source
        // line.
        EXPECT_EQ(logLines(bralixUserEventLogRecords(c.previous, c.next)), c.expected) << c.what;
    }
}

// Camera answers for the real notifier: configuration and models; the load fails when asked to.
struct LogScript {
    // Both switches are read at the time of a call, so the test can change the camera's behaviour
    // between two steps without building a new notifier.
    bool hasModels = false;
    bool failLoad = false;
};

// Succeeds for any address and port, and names the device "Cam", the name the expected messages
// contain.
QCoro::Task<BralixDeviceConfig> logSelect(QString, int) {
    co_return BralixDeviceConfig{{true, "Cam"}, {kLog1080p30, kLog720p30}, {kLogH264, kLogMjpeg}, {}};
}
// Takes the script as a pointer, so the coroutine sees the test's own object and not a copy. The
// script must outlive the task.
QCoro::Task<QList<BralixModelRecord>> logModels(LogScript* script, QString, int) {
    QList<BralixModelRecord> models;
    if (script->hasModels) models << BralixModelRecord{.id = "m1", .name = "Demo Model", .canLoad = true};
    co_return models;
}
QCoro::Task<BralixModelRecord> logLoad(LogScript* script, QString, QString id, int) {
    // Thrown inside the coroutine, so it reaches the notifier when the task is awaited, as a
    // failed camera call would.
    if (script->failLoad) throw BralixAiModelException(QStringLiteral("Model refused: not enough memory"));
    // Returns the requested id marked as loaded; the name is what ends up in the "Loaded Demo
    // Model" message.
    co_return BralixModelRecord{.id = id, .name = "Demo Model", .canLoad = true, .loaded = true};
}

// Runs the whole path: a notifier call changes the state, the bridge turns the change into
// records, and the log stores them with the source "Bralix".
TEST(BralixUserEventLogBridgeTest, RecordsWhatTheNotifierDoesWithSourceBralix) {
    // Declared before the container so that it is destroyed after it: the notifier built in the
    // container is given a plain pointer to this guard.
    MainCameraLifecycleGuard guard;
    ProviderContainer container;
    container.overrideWith<PreferenceStore>(preferenceStoreProvider,
                                            std::make_shared<InMemoryPreferenceStore>());
    LogScript script;
    // The override is in place before the first read, so the bridge never meets a notifier that
    // would call a real camera.
    container.overrideFactory<BralixNotifier>(bralixProvider, [&script, &guard](ProviderContainer& c) {
        BralixNotifierCollaborators use;
        use.selectDevice = logSelect;
        use.getModels = [&script](QString ip, int port) { return logModels(&script, ip, port); };
        use.loadModel = [&script](QString ip, QString id, int port) {
            return logLoad(&script, ip, id, port);
        };
        use.lifecycleGuard = &guard;
        return std::make_shared<BralixNotifier>(c, use);
    });
    // Read before any camera call so that it is present for the first state change. The test makes
    // no calls on it; the entries checked below come from it reacting to the notifier.
    auto bridge = container.readShared(bralixUserEventLogBridgeProvider);
    auto& notifier = container.read(bralixProvider);
    auto& log = container.read(userEventLogProvider);
    // The log lists its newest entry first; prepending each one turns the list round, so
    // expectations read in the order things happened.
    auto lines = [&log] {
        QStringList out;  // oldest first
        for (const auto& e : log.entries()) out.prepend(e.source + "|" + e.title + "|" + e.message);
        return out;
    };

    await(notifier.selectDeviceByIp(kLogIp));
    // Selecting the same camera again logs again. A step from ready to ready gives no record, as
    // the rule cases show, so the second entry means the state left ready in between.
    await(notifier.selectDeviceByIp(kLogIp));
    EXPECT_EQ(lines(), QStringList({"Bralix|Bralix selected|Cam (127.0.0.2) is ready.",
                                    "Bralix|Bralix selected|Cam (127.0.0.2) is ready."}));

    // Drops the two selection entries, so the checks below count only what the model calls add.
    log.clear();
    await(notifier.loadSelectedAiModel(kLogIp));  // no model to choose: "Select a model first"
    EXPECT_EQ(notifier.state().selectedDeviceState()->aiModelMessage, "Select a model first");
    EXPECT_TRUE(lines().isEmpty());

    script.hasModels = true;
    await(notifier.refreshAiModels(kLogIp));  // chooses the one model
    // The failure comes first and the success second, which shows that a failed load does not
    // block the next one or hide its entry.
    script.failLoad = true;
    await(notifier.loadSelectedAiModel(kLogIp));
    script.failLoad = false;
    await(notifier.loadSelectedAiModel(kLogIp));
    // Two entries in all: the refresh added none and each load added one. It is an ASSERT because
    // last() on an empty list must not be reached.
    ASSERT_EQ(log.entries().size(), 2);
    const UserEventLogEntry& failed = log.entries().last();  // the older one
    EXPECT_EQ(failed.severity, UserEventLogSeverity::warning);
    EXPECT_EQ(failed.title, "Bralix AI model failed");
    EXPECT_EQ(failed.message, "Cam (127.0.0.2): AI model operation failed.");
    // This text has no "Exception: " prefix and no line break, so it arrives whole, including the
    // part before the colon.
    EXPECT_EQ(failed.details, "Model refused: not enough memory");
    // lines() is oldest first, so last() here is the newest entry, whereas last() on log.entries()
    // is the oldest.
    EXPECT_EQ(lines().last(), "Bralix|Bralix AI model updated|Cam (127.0.0.2): Loaded Demo Model.");
}

}  // namespace
}  // namespace zv::test
