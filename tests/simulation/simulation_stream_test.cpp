// A slot's stream start, stop, stop-all and stream-all over recording fakes: the order of calls
// across gateway, orchestrator, texture registry, profile activation and network camera, the undo
// each failure leaves, and the texture references the main preview keeps throughout.
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "core/errors/app_errors.h"
#include "features/activity_log/presentation/providers/user_event_log_notifier.h"
#include "features/local_camera/data/services/streaming/sinks/callback_frame_sink.h"
#include "features/local_camera/data/services/streaming/sinks/diagnostic_frame_sink.h"
#include "features/local_camera/data/services/streaming/sinks/framepost_frame_sink.h"
#include "features/local_camera/data/services/streaming/sinks/software_render_frame_sink.h"
#include "features/local_camera/domain/entities/streaming/local_camera_stream_event.h"
#include "features/simulation/grid/presentation/providers/simulation_user_event_log_bridge.h"
#include "simulation_stream_fakes.h"
#include "simulation_test_support.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv {
namespace {

using test::simCameraSession;
using test::simProfileConfig;
using test::simUsbCamera;

// Note the numbering: kPath1 is "/dev/video2", so log entries for the second camera carry a 2.
const QString kPath0 = QStringLiteral("/dev/video0");
const QString kPath1 = QStringLiteral("/dev/video2");

// Common ground of the test groups below, which are aliases of this class. GoogleTest creates a
// new object for each test, so log, store, script and texture counts start empty every time. The
// helpers store a session and build the matching slot separately, because several tests need one
// without the other or with differing data.
class SimulationStreamTestBase : public ::testing::Test {
protected:
    // A local session with the camera's format 0 selected, applied as asked.
    std::shared_ptr<const PreparedLocalCamera> putLocal(int slot, const QString& path, int handle,
                                                        std::optional<int> desired = 0,
                                                        std::optional<int> applied = 0,
                                                        std::optional<int> selected = 0) {
        // The camera's own selection and the session's indices are set independently, so a test
        // can store indices of 0 and 0 next to a camera with nothing selected. The returned camera
        // is the one in the session; passing it to ready gives a slot and a session that agree.
        auto camera = simUsbCamera(path, selected);
        rig.store.set(std::make_shared<const LocalSimulationSlotSession>(
            slot, camera, simCameraSession(path, handle), desired, applied));
        return camera;
    }
    std::shared_ptr<const BralixEntity> bralixRecord(bool streaming,
                                                     const QString& ip = QStringLiteral("127.0.0.2")) {
        BralixEntityFields f;
        f.ip = ip;
        f.deviceName = QStringLiteral("bralix-cam");
        f.port = 8080;
        f.isStreaming = streaming;
        f.selectedCodec = BralixCodec{QStringLiteral("h264"), {}, true};
        // Entry 2 of the list is selected to match the desired index 2 that putBralix stores.
        // Change one and the other has to follow.
        f.selectedStreamFormat = test::simBralixFormats()[2];
        return std::make_shared<const BralixEntity>(f);
    }
    // With the default applied index of 2 nothing is pending. Passing no index gives a session
    // whose format was resolved but not yet applied.
    std::shared_ptr<const BralixEntity> putBralix(int slot, bool streaming, std::optional<int> applied = 2) {
        auto record = bralixRecord(streaming);
        rig.store.set(std::make_shared<const BralixSimulationSlotSession>(
            slot, record, test::simBralixFormats(), QList<BralixCodec>{*record->selectedCodec()}, 2,
            applied));
        return record;
    }
    // The default configuration has no profile, so a start with it makes no profile activation.
    ReadySimulationSlot ready(int slot, SimulationCamera camera, SimulationSlotConfig config = {}) {
        return ReadySimulationSlot(slot, std::move(camera), std::move(config));
    }
    // A failed start does not throw here: the use case reports it as an event. Tests therefore
    // look at the event texts, after settling, instead of at the awaited task.
    void startAndSettle(ReadySimulationSlot slot) {
        test::await(rig.start(std::move(slot)));
        test::settle();
    }
    // The runtime error the slot's callback sink of the last start reports.
    void reportError(int slot, const QString& path, int code) {
        // Takes the last sink of the most recent start, so at least one start must have reached
        // the orchestrator. Slot and path go into the event's key only; they do not choose the
        // sink, which lets a test send an error through an older stream's sink. The assertion
        // leaves this helper, not the calling test.
        auto* sink = dynamic_cast<CallbackFrameSink*>(rig.orchestrator.sinkLists.back().back().get());
        ASSERT_NE(sink, nullptr);
        test::await(sink->onError(
            LocalCameraStreamErrorEvent(LocalCameraStreamKey::simulationSlot(slot, path), code)));
        test::settle();
    }
    // Pass the log's size from before the step under test to see that step's calls alone.
    QStringList logSince(int from) const { return rig.log.mid(from); }

    test::SimulationStreamRig rig;
};

using SimulationSlotStartTest = SimulationStreamTestBase;

TEST_F(SimulationSlotStartTest, LocalStartTakesTextureSdkWorkerAndProfileInThatOrder) {
    rig.textures.references[kPath0] = 1;  // the main preview shows the same camera
    auto camera = putLocal(0, kPath0, 7);
    startAndSettle(ready(0, camera, simProfileConfig(64, 48, 30, "YUY2")));

    // The whole log is compared, so an extra call fails the test as much as a wrong order. The
    // texture comes first because the worker's request needs its reservation, and the profile last
    // because it goes to a camera that is already streaming.
    EXPECT_EQ(rig.log, (QStringList{"acquire(/dev/video0,64x48)", "startStreaming(7)",
                                    "orchestrator.start(0)", "activateProfile(Road)"}));
    EXPECT_EQ(rig.events.texts, QStringList{"started 0"});
    ASSERT_EQ(rig.events.started.size(), 1u);
    // The event must carry the camera the slot was started with.
    EXPECT_EQ(rig.events.started[0]->slot().camera(), SimulationCamera(camera));
    EXPECT_EQ(rig.textures.references[kPath0], 2) << "one texture shared with the main preview";

    ASSERT_EQ(rig.orchestrator.requests.size(), 1u);
    const LocalCameraStreamRequest& r = rig.orchestrator.requests[0];
    EXPECT_EQ(r.key, LocalCameraStreamKey::simulationSlot(0, kPath0));
    EXPECT_EQ(r.slotIndex, 0);
    EXPECT_EQ(r.cameraId, 42);
    // The handle comes from the stored session, which was given 7; the slot itself does not carry
    // it.
    EXPECT_EQ(r.handleId, 7);
    EXPECT_EQ(r.width, 64);
    EXPECT_EQ(r.height, 48);
    EXPECT_EQ(r.format, static_cast<int>(ZnImageFormat::yuy2));
    // The order of the sinks matters to this file as well: reportError relies on the callback sink
    // being last.
    const LocalCameraFrameSinkList& sinks = rig.orchestrator.sinkLists[0];
    ASSERT_EQ(sinks.size(), 3u);
    EXPECT_NE(dynamic_cast<DiagnosticFrameSink*>(sinks[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<FramepostFrameSink*>(sinks[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<CallbackFrameSink*>(sinks[2].get()), nullptr);
    ASSERT_EQ(rig.profiles.contexts.size(), 1u);
    ASSERT_TRUE(rig.profiles.contexts[0].has_value()) << "the profile goes through the slot's open handle";
    EXPECT_EQ(rig.profiles.contexts[0]->handle, ZnCameraHandle{7});
}

// What the camera of a slot did not take of the slot's profile travels with the slot's start, on a
// local and on a network camera; a profile taken whole adds nothing.
TEST_F(SimulationSlotStartTest, TheValuesACameraDidNotTakeOfTheSlotsProfileTravelWithTheStart) {
    // Saturation was asked for as 100000, while the range given with it ends at 60.
    const UntakenProfileProperties untaken{
        {IspPropertyId::saturation, 100000, 16, PropertyRange{0, 60, 1, 16}}};
    rig.profiles.untaken = untaken;
    startAndSettle(ready(0, putLocal(0, kPath0, 7), simProfileConfig(64, 48, 30, "YUY2")));
    startAndSettle(ready(3, putBralix(3, false), simProfileConfig(1280, 720, 30, "NV12")));
    // Cleared before the third start, to show that values from earlier activations do not stick to
    // a later slot.
    rig.profiles.untaken.clear();
    startAndSettle(ready(1, putLocal(1, kPath1, 8), simProfileConfig(64, 48, 30, "YUY2")));
    EXPECT_EQ(rig.events.texts, (QStringList{"started 0", "started 3", "started 1"}));
    ASSERT_EQ(rig.events.started.size(), 3u);
    EXPECT_EQ(rig.events.started[0]->untakenProfileProperties(), untaken);
    EXPECT_EQ(rig.events.started[1]->untakenProfileProperties(), untaken);
    EXPECT_TRUE(rig.events.started[2]->untakenProfileProperties().empty());
}

// One slot, two numberings: the developer log carries the slot's index from 0, the activity log
// names the slot as the grid shows it, from 1. A failed start and a good one on the first slot.
TEST_F(SimulationSlotStartTest, LogsCarryTheSlotIndexFromZeroWhileTheActivityLogCountsFromOne) {
    UserEventLogNotifier activity;
    // Log capture, notifier and bridge are set up before the first start, so that both starts are
    // recorded in both logs.
    SimulationUserEventLogBridge bridge(rig.bus, activity);
    test::LogCapture logs;
    auto camera = putLocal(0, kPath0, 7);

    // The first start fails at the texture, before the SDK or the worker is touched. That is why
    // the SDK and worker messages below are expected once and not twice.
    rig.textures.createFails = true;
    startAndSettle(ready(0, camera));
    rig.textures.createFails = false;
    startAndSettle(ready(0, camera));

    QStringList activityTexts;
    // The notifier lists the newest entry first. Prepending turns the list round, so the
    // expectation reads in the order things happened.
    for (const auto& e : activity.entries()) activityTexts.prepend(e.message);
    EXPECT_EQ(activityTexts,
              (QStringList{QStringLiteral("Slot 1 failed during start simulation slot stream."),
                           "Slot 1 started streaming " + camera->displayName() + "."}));

    // This message is logged before the texture is asked for, so the failed start has one as well.
    // The exact key list also pins the order of the keys.
    const auto preparing = logs.withMessage(QStringLiteral("Preparing simulation stream resources"));
    ASSERT_EQ(preparing.size(), 2u);
    EXPECT_EQ(test::dataKeys(preparing[0].data),
              (QStringList{"slotIndex", "devicePath", "width", "height", "formatIndex", "pixelFormat"}));
    for (const char* message :
         {"Failed to start simulation stream", "Starting SDK streaming", "Starting local stream worker"}) {
        SCOPED_TRACE(message);
        ASSERT_EQ(logs.withMessage(QString::fromLatin1(message)).size(), 1u);
    }
    int slotEntries = 0;
    // Goes through every captured entry, not just those named above, so a new log line that uses
    // the key "slot" or counts from 1 fails here.
    for (const auto& e : logs.entries()) {
        SCOPED_TRACE(e.message.toStdString());
        EXPECT_FALSE(e.value(QStringLiteral("slot")).has_value()) << "one key for the slot in every log";
        if (const auto index = e.value(QStringLiteral("slotIndex"))) {
            ++slotEntries;
            EXPECT_EQ(index->toInt(), 0);
        }
    }
    // Two preparations, one failure, one SDK start and one worker start make 5. Adding a log line
    // with a slot index to this path means raising the number.
    EXPECT_EQ(slotEntries, 5) << "preparing twice, the failure, the SDK start, the worker start";
}

TEST_F(SimulationSlotStartTest, SoftwareRenderingPutsTheSoftwareSinkInTheTexturesPlace) {
    // The first argument asks for software rendering. The list keeps its length and the callback
    // sink its last place; just the middle sink is another.
    const LocalCameraFrameSinkList sinks = rig.sinkFactory.build(true, {}, {}, {});
    ASSERT_EQ(sinks.size(), 3u);
    EXPECT_NE(dynamic_cast<SoftwareRenderFrameSink*>(sinks[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<CallbackFrameSink*>(sinks[2].get()), nullptr);
}

// One way for a local start to fail, and what must be seen afterwards. The calls hold the steps
// reached and then their undo in the same list, so each case pins how far the start got and what
// it gave back.
struct StartFailureCase {
    const char* what;
    // Runs after the test has stored a normal session, so a case may replace that session or
    // script a failure on top of it.
    std::function<void(test::SimulationStreamRig&)> arrange;
    SimulationSlotConfig config;
    QStringList calls;  // after the checks, in order
    // The text after the operation name. Failures thrown as exceptions bring their type's prefix,
    // such as "Bad state: " or "Exception: "; failed checks give the bare sentence.
    QString message;
};

class SimulationSlotStartFailureTest : public SimulationStreamTestBase,
                                       public ::testing::WithParamInterface<int> {};

// The case with index 0 must stay first: the test stores no session for that index. New cases can
// be appended, as the range of test parameters is taken from the size of this list.
const std::vector<StartFailureCase>& startFailureCases() {
    static const std::vector<StartFailureCase> cases = {
        {"no session",
         [](test::SimulationStreamRig&) {},
         {},
         {},
         "Simulation slot is missing a prepared local camera."},
        {"format resolved, not applied",
         [](test::SimulationStreamRig& r) {
             // Desired is 3 and applied is none. The check stops the start before any resource is
             // taken, hence the empty list of calls.
             r.store.set(std::make_shared<const LocalSimulationSlotSession>(
                 0, simUsbCamera(kPath0), simCameraSession(kPath0, 7), 3, std::nullopt));
         },
         {},
         {},
         "Simulation slot format must be applied before streaming starts."},
        {"no selected format",
         [](test::SimulationStreamRig& r) {
             // Both indices are 0, so the format counts as applied, but the camera has no selected
             // format to take a size and pixel format from.
             r.store.set(std::make_shared<const LocalSimulationSlotSession>(
                 0, simUsbCamera(kPath0, std::nullopt), simCameraSession(kPath0, 7), 0, 0));
         },
         {},
         {},
         "Simulation slot is missing a valid stream format."},
        {"no texture",
         [](test::SimulationStreamRig& r) { r.textures.createFails = true; },
         {},
         {"acquire(/dev/video0,64x48)", "orchestrator.stop(0)"},
         "Bad state: Failed to create simulation texture."},
        {"SDK start fails",
         [](test::SimulationStreamRig& r) {
             // The SDK did not start, so it is not stopped either, but the texture taken before it
             // goes back.
             r.script.fail("startStreaming",
                           std::make_exception_ptr(PlainException("Failed to start streaming (code: -5)")));
         },
         {},
         {"acquire(/dev/video0,64x48)", "startStreaming(7)", "orchestrator.stop(0)", "release(/dev/video0)"},
         "Exception: Failed to start streaming (code: -5)"},
        {"worker start fails",
         [](test::SimulationStreamRig& r) {
             // From here on all three resources are taken. The undo runs the worker stop first,
             // then the SDK stop, then the release, so the worker is asked to end before what it
             // reads from and writes to is taken away.
             r.script.fail("orchestrator.start", std::make_exception_ptr(StateError("worker did not start")));
         },
         {},
         {"acquire(/dev/video0,64x48)", "startStreaming(7)", "orchestrator.start(0)", "orchestrator.stop(0)",
          "stopStreaming(7)", "release(/dev/video0)"},
         "Bad state: worker did not start"},
        {"profile activation fails",
         [](test::SimulationStreamRig& r) {
             // The latest point of failure: the stream is already running when the profile is
             // refused, and the start must still take everything down again.
             r.script.fail("activateProfile", std::make_exception_ptr(PlainException("profile refused")));
         },
         simProfileConfig(64, 48, 30, "YUY2"),
         {"acquire(/dev/video0,64x48)", "startStreaming(7)", "orchestrator.start(0)", "activateProfile(Road)",
          "orchestrator.stop(0)", "stopStreaming(7)", "release(/dev/video0)"},
         "Exception: profile refused"},
        {"profile configuration without its profile",
         [](test::SimulationStreamRig&) {},
         SimulationSlotConfig{SimulationConfigType::ospProfile, std::nullopt, std::nullopt},
         {"acquire(/dev/video0,64x48)", "startStreaming(7)", "orchestrator.start(0)", "orchestrator.stop(0)",
          "stopStreaming(7)", "release(/dev/video0)"},
         "Bad state: Simulation slot profile config is missing profile data."},
    };
    return cases;
}

TEST_P(SimulationSlotStartFailureTest, UndoesWhatItTookAndLeavesTheSlotReady) {
    const StartFailureCase& c = startFailureCases()[GetParam()];
    SCOPED_TRACE(c.what);
    // Stands for the main preview showing the same camera. Starting from 1 rather than 0 makes a
    // release too many visible as a wrong count.
    rig.textures.references[kPath0] = 1;
    // Case 0 is the one about a missing session, so it gets none.
    if (GetParam() != 0) putLocal(0, kPath0, 7);
    c.arrange(rig);
    // Kept as a pointer and compared by identity at the end, so even an equal but newly stored
    // session would count as a change. In case 0 both sides are empty.
    const auto before = rig.store.get(0);
    // Undo failures are swallowed; the first failure is the one reported.
    rig.script.fail("stopStreaming", std::make_exception_ptr(PlainException("stop refused")));

    startAndSettle(ready(0, simUsbCamera(kPath0), c.config));
    EXPECT_EQ(rig.log, c.calls);
    EXPECT_EQ(rig.events.texts, QStringList{"failed 0 start_simulation_slot_stream: " + c.message});
    EXPECT_EQ(rig.textures.references[kPath0], 1) << "the main preview's reference stays, the slot's is back";
    EXPECT_EQ(rig.textures.strayReleases, 0);
    EXPECT_EQ(rig.holds.count(0), 0);
    EXPECT_EQ(rig.store.get(0), before) << "a failed start does not touch the session";
    // Cases with no calls failed in the checks, before there was anything to clean up, so no
    // clearing is asked of them.
    if (!c.calls.isEmpty()) {
        EXPECT_TRUE(rig.reports.contains("clearFrame 0"));
        EXPECT_TRUE(rig.reports.contains("clearFps 0")) << "a stopped slot's badge shows no old rate";
    }
}

// The upper bound of Range is exclusive, so the indices run from 0 to the last entry of the list.
INSTANTIATE_TEST_SUITE_P(SimulationSlotStartFailingSteps, SimulationSlotStartFailureTest,
                         ::testing::Range(0, static_cast<int>(startFailureCases().size())));

TEST_F(SimulationSlotStartTest, RuntimeErrorStopsTheSlotAndSkipsTheSdkStopOnlyForMinusThree) {
    // The code -3 is the one that leaves out the SDK stop. A positive code and another negative
    // one show that neither the sign nor being an error at all decides this.
    for (const int code : {-3, 7, -999}) {
        SCOPED_TRACE(code);
        rig.log.clear();
        rig.events.texts.clear();
        rig.reports.clear();
        // Reset on each round together with the session, so that a reference lost in one round
        // cannot hide in the next.
        rig.textures.references[kPath0] = 1;
        auto camera = putLocal(0, kPath0, 7);
        startAndSettle(ready(0, camera));
        ASSERT_EQ(rig.events.texts, QStringList{"started 0"});
        const int from = static_cast<int>(rig.log.size());

        reportError(0, kPath0, code);
        QStringList expected{"orchestrator.stop(0)"};
        if (code != -3) expected << "stopStreaming(7)";
        expected << "release(/dev/video0)";
        EXPECT_EQ(logSince(from), expected);
        // The slot is reported as stopped before the failure is reported. A listener that acts on
        // the failure thus finds the slot no longer streaming.
        EXPECT_EQ(
            rig.events.texts,
            (QStringList{"started 0", "stopped 0",
                         QStringLiteral("failed 0 simulation_slot_stream_runtime: Streaming stopped with "
                                        "camera error code %1.")
                             .arg(code)}));
        EXPECT_EQ(rig.textures.references[kPath0], 1);
        EXPECT_TRUE(rig.reports.contains("clearFrame 0"));
        EXPECT_TRUE(rig.reports.contains("clearFps 0"));
        // Different from a stop asked for by the user, which clears the applied index; see the
        // local stop test below.
        EXPECT_EQ(rig.store.get(0)->appliedFormatIndex(), 0) << "format indices stay";
    }
}

TEST_F(SimulationSlotStartTest, StaleRuntimeErrorsChangeNothing) {
    rig.textures.references[kPath0] = 1;
    auto camera = putLocal(0, kPath0, 7);
    startAndSettle(ready(0, camera));

    // The slot was stopped; its stream's error arrives late: nothing more to give back.
    test::await(rig.stop(ready(0, camera).toStreaming()));
    test::settle();
    EXPECT_EQ(rig.textures.references[kPath0], 1);
    // The session for the same path is still stored, so the error is not dropped for lack of a
    // matching slot. What protects the count is that the slot's hold was already given back: the
    // preview's 1 would otherwise become 0.
    reportError(0, kPath0, 7);
    EXPECT_EQ(rig.textures.references[kPath0], 1) << "the main preview's reference is not taken";
    EXPECT_EQ(rig.textures.strayReleases, 0);

    // The slot was cleared and given another camera: the old stream's error is dropped.
    putLocal(0, kPath1, 9);
    const int from = static_cast<int>(rig.log.size());
    const int events = static_cast<int>(rig.events.texts.size());
    reportError(0, kPath0, 7);
    EXPECT_TRUE(logSince(from).isEmpty()) << logSince(from).join(", ").toStdString();
    EXPECT_EQ(rig.events.texts.size(), events);
}

TEST_F(SimulationSlotStartTest, StopDuringTheWorkerStartEndsWithEverythingGivenBackOnce) {
    rig.textures.references[kPath0] = 1;
    auto camera = putLocal(0, kPath0, 7);
    // Held before the start is called, because the start runs on as far as it can at once. When
    // one call is waiting, the texture is taken and the SDK streams, but the worker has not
    // answered.
    rig.script.hold("orchestrator.start");
    auto starting = rig.start(ready(0, camera));
    ASSERT_TRUE(test::waitUntil([&] { return rig.script.waiting("orchestrator.start") == 1; }));

    // The stop runs to its end while the start is still suspended. It makes the held start
    // outdated, so once released that start throws and begins its own undo, and two cleanups meet
    // over one texture reference.
    test::await(rig.stop(ready(0, camera).toStreaming()));
    rig.script.release("orchestrator.start");
    // The start ends normally for the caller even though it was superseded; the failure arrives as
    // an event.
    test::await(std::move(starting));
    test::settle();

    EXPECT_EQ(rig.textures.references[kPath0], 1);
    EXPECT_EQ(rig.textures.strayReleases, 0);
    // Stop and undo both clean up, yet one reference was taken, so there is one release and the
    // count is back at the preview's 1.
    EXPECT_EQ(rig.log.count("release(/dev/video0)"), 1);
    EXPECT_EQ(rig.log.last(), "stopStreaming(7)") << "the start's undo ends SDK streaming";
    EXPECT_EQ(rig.events.started.size(), 0u);
    const QStringList failures = rig.events.texts.filter("failed");
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains("superseded by a stop request: 0")) << failures[0].toStdString();
}

TEST_F(SimulationSlotStartTest, BralixStartReusesARunningStreamAndStoresTheSessionLast) {
    // The camera is already streaming, as if started by someone else, so the start has merely to
    // read its status and adopt the stream.
    rig.bralix->running = true;
    putBralix(1, true);
    startAndSettle(ready(1, bralixRecord(true)));
    EXPECT_EQ(rig.log, QStringList{"bralix.status(127.0.0.2)"}) << "a running stream is not started again";
    ASSERT_EQ(rig.events.started.size(), 1u);
    const auto started =
        std::dynamic_pointer_cast<const BralixEntity>(rig.events.started[0]->slot().camera());
    ASSERT_TRUE(started);
    EXPECT_TRUE(started->isStreaming());
    EXPECT_TRUE(started->isConnected());
    EXPECT_EQ(started->streamStatus()->rtspUrl, rig.bralix->rtspUrl);
    // The event and the store must hold the same record, so that the grid and later operations
    // agree on what is streaming.
    EXPECT_EQ(std::dynamic_pointer_cast<const BralixEntity>(rig.store.get(1)->cameraIdentity()), started);

    // A camera that does not stream yet is started with the slot's desired format.
    rig.log.clear();
    rig.bralix->running = false;
    putBralix(2, false);
    startAndSettle(ready(2, bralixRecord(false)));
    // The status is asked twice: first to see whether a stream is running, then after the start to
    // get the state and URL of the new one.
    EXPECT_EQ(rig.log, (QStringList{"bralix.status(127.0.0.2)", "bralix.start(127.0.0.2,h264)",
                                    "bralix.status(127.0.0.2)"}));
    EXPECT_EQ(rig.events.texts, (QStringList{"started 1", "started 2"}));
}

TEST_F(SimulationSlotStartTest, BralixChecksAndAFailedStartThatLeavesNoStreamRunning) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString message;
    };
    const Case cases[] = {
        {"no session", [] {}, "Simulation slot is missing a prepared Bralix session."},
        {"no desired format",
         [&] {
             // The session is there, but it has neither a desired nor an applied index.
             rig.store.set(std::make_shared<const BralixSimulationSlotSession>(
                 3, bralixRecord(false), test::simBralixFormats(), QList<BralixCodec>{}));
         },
         "Simulation slot is missing a resolved Bralix stream format."},
        {"not applied", [&] { putBralix(3, false, std::nullopt); },
         "Simulation slot format must be applied before streaming starts."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig.events.texts.clear();
        // Removes what the case before stored, so each case starts with no session in slot 3.
        rig.store.take(3);
        c.arrange();
        startAndSettle(ready(3, bralixRecord(false)));
        EXPECT_EQ(rig.events.texts, QStringList{"failed 3 start_simulation_slot_stream: " + c.message});
        // The checks come before the first request, so not even the status is asked for.
        EXPECT_TRUE(rig.log.isEmpty());
    }

    // The profile fails after the camera began streaming for this start: that stream is stopped.
    rig.events.texts.clear();
    // This failure stays scripted to the end of the test, and the last part relies on it as well.
    rig.script.fail("activateProfile", std::make_exception_ptr(PlainException("profile refused")));
    const auto record = putBralix(3, false);
    // The pointer is kept to show below that the failed start stored nothing in its place.
    const auto session = rig.store.get(3);
    startAndSettle(ready(3, record, simProfileConfig(1280, 720, 30, "NV12")));
    EXPECT_EQ(rig.events.texts,
              QStringList{"failed 3 start_simulation_slot_stream: Exception: profile refused"});
    EXPECT_EQ(rig.log.filter("bralix.stop"), QStringList{"bralix.stop(127.0.0.2)"});
    EXPECT_FALSE(rig.bralix->running);
    EXPECT_EQ(rig.store.get(3), session) << "the session is stored only after a start that succeeded";

    // A stream that ran before this start is left running.
    rig.log.clear();
    // The same failure, but the stream was there before. The start may undo just what it began
    // itself, so no stop may be sent and the camera goes on.
    rig.bralix->running = true;
    putBralix(3, true);
    startAndSettle(ready(3, bralixRecord(true), simProfileConfig(1280, 720, 30, "NV12")));
    EXPECT_TRUE(rig.log.filter("bralix.stop").isEmpty());
    EXPECT_TRUE(rig.bralix->running);
}

using SimulationSlotStopTest = SimulationStreamTestBase;

TEST_F(SimulationSlotStopTest, LocalStopGivesBackWorkerSdkAndTextureAndClearsTheAppliedFormat) {
    rig.textures.references[kPath0] = 1;
    auto camera = putLocal(0, kPath0, 7);
    startAndSettle(ready(0, camera));
    const int from = static_cast<int>(rig.log.size());
    rig.reports.clear();

    test::await(rig.stop(ready(0, camera).toStreaming()));
    test::settle();
    // The stop takes the steps of the undo in the same order: worker, SDK, texture.
    EXPECT_EQ(logSince(from),
              (QStringList{"orchestrator.stop(0)", "stopStreaming(7)", "release(/dev/video0)"}));
    EXPECT_EQ(rig.events.texts, (QStringList{"started 0", "stopped 0"}));
    EXPECT_EQ(rig.reports, (QStringList{"clearFrame 0", "clearFps 0"}));
    EXPECT_EQ(rig.store.get(0)->desiredFormatIndex(), 0);
    // The desired index is kept so that the next start knows what to apply. With no applied index
    // the start is refused until the format has been set again.
    EXPECT_EQ(rig.store.get(0)->appliedFormatIndex(), std::nullopt) << "the next start sets the format again";
    EXPECT_EQ(rig.textures.references[kPath0], 1);
}

TEST_F(SimulationSlotStopTest, FailedSdkStopKeepsTheSlotStreamingAndASecondStopTakesNoReference) {
    rig.textures.references[kPath0] = 1;
    auto camera = putLocal(0, kPath0, 7);
    startAndSettle(ready(0, camera));
    // Scripted after the start and left in place, so the second stop below fails in the SDK too.
    rig.script.fail("stopStreaming",
                    std::make_exception_ptr(PlainException("Failed to stop streaming (code: -1)")));

    test::await(rig.stop(ready(0, camera).toStreaming()));
    test::settle();
    // There is no "stopped 0": the slot still counts as streaming for the user, who can try again.
    // Worker, texture and applied index are given up nonetheless, as the checks below show.
    EXPECT_EQ(rig.events.texts, (QStringList{"started 0",
                                             "failed 0 stop_simulation_slot_stream: Exception: Failed to "
                                             "stop streaming (code: -1)"}));
    EXPECT_FALSE(rig.orchestrator.streaming.contains("0"));
    EXPECT_EQ(rig.textures.references[kPath0], 1);
    EXPECT_EQ(rig.store.get(0)->appliedFormatIndex(), std::nullopt);

    test::await(rig.stop(ready(0, camera).toStreaming()));
    test::settle();
    EXPECT_EQ(rig.textures.references[kPath0], 1) << "the main preview keeps its reference";
    EXPECT_EQ(rig.textures.strayReleases, 0);
    // One release over both stops. The first gave the slot's reference back, and the second finds
    // no hold, so it leaves the preview's reference alone.
    EXPECT_EQ(rig.log.count("release(/dev/video0)"), 1);
}

TEST_F(SimulationSlotStopTest, SlotWithoutSessionEndsReady) {
    // Slot 4 is local and slot 5 a network camera, both with nothing in the store. They must end
    // as stopped and not as failed, or they could not leave the streaming state.
    test::await(rig.stop(ready(4, simUsbCamera(kPath0)).toStreaming()));
    test::await(rig.stop(ready(5, bralixRecord(true)).toStreaming()));
    test::settle();
    EXPECT_EQ(rig.events.texts, (QStringList{"stopped 4", "stopped 5"}));
    // The filter matches parts of entries and minds the case, so it finds the SDK calls such as
    // "stopStreaming(7)" but not "orchestrator.stop(4)".
    EXPECT_TRUE(rig.log.filter("Streaming").isEmpty()) << "a local slot without a session touches nothing";
    EXPECT_FALSE(rig.log.filter("bralix.status").isEmpty())
        << "a network camera slot without a session stops its own record";
}

TEST_F(SimulationSlotStopTest, BralixStopAndACameraThatVanished) {
    rig.bralix->running = true;
    auto record = putBralix(1, true);
    test::await(rig.stop(ready(1, record).toStreaming()));
    test::settle();
    // The status is read before the stop, to see that there is a stream to end, and again after
    // it, to store what the camera now reports.
    EXPECT_EQ(rig.log, (QStringList{"bralix.status(127.0.0.2)", "bralix.stop(127.0.0.2)",
                                    "bralix.status(127.0.0.2)"}));
    ASSERT_EQ(rig.events.stopped.size(), 1u);
    const auto stopped =
        std::dynamic_pointer_cast<const BralixEntity>(rig.events.stopped[0]->slot().camera());
    EXPECT_FALSE(stopped->isStreaming());
    EXPECT_EQ(rig.store.get(1)->cameraIdentity(), SimulationCamera(stopped));
    // Unlike a local slot, a network slot keeps its applied index through a stop.
    EXPECT_EQ(rig.store.get(1)->appliedFormatIndex(), 2);

    // The camera is gone: the first stop fails and marks the record; the next ends the slot ready.
    rig.log.clear();
    rig.events.texts.clear();
    putBralix(1, true);
    // Fails the first request of a stop, so no stop request goes out to the camera.
    rig.script.fail("bralix.status", std::make_exception_ptr(BralixStreamException(
                                         QStringLiteral("Failed to get Bralix stream status"), nullptr)));
    test::await(rig.stop(ready(1, record).toStreaming()));
    test::settle();
    ASSERT_EQ(rig.events.texts.size(), 1);
    EXPECT_EQ(rig.events.texts[0],
              "failed 1 stop_simulation_slot_stream: Failed to get Bralix stream status");
    // Although the stop failed, the stored record now says that nothing is streaming. This mark is
    // what lets the next stop finish without the camera.
    const auto marked = std::dynamic_pointer_cast<const BralixEntity>(rig.store.get(1)->cameraIdentity());
    EXPECT_FALSE(marked->isStreaming());
    ASSERT_TRUE(marked->streamStatus().has_value());
    EXPECT_FALSE(marked->streamStatus()->running);

    rig.log.clear();
    // The slot passed in still holds the old record that says it is streaming. The log stays empty
    // because the stop goes by the stored record, even though the status failure is still
    // scripted.
    test::await(rig.stop(ready(1, record).toStreaming()));
    test::settle();
    EXPECT_TRUE(rig.log.isEmpty());
    EXPECT_EQ(rig.events.texts.last(), "stopped 1");
}

TEST_F(SimulationSlotStopTest, StopAllAndStopLocal) {
    // An empty and a ready slot in the list: neither is streaming, so there is nothing to stop and
    // no event to send.
    test::await(rig.stopAll(
        SimulationSlotList{SimulationSlotEntity::empty(0),
                           std::make_shared<const ReadySimulationSlot>(ready(1, simUsbCamera()))}));
    test::settle();
    EXPECT_TRUE(rig.log.isEmpty());
    EXPECT_TRUE(rig.events.texts.isEmpty());

    rig.bralix->running = true;
    auto local = putLocal(0, kPath0, 7);
    auto bralix = putBralix(1, true);
    // The list is a fixed picture of the slots. Stopping does not change its entries, so the same
    // list can be used again for stopAll below.
    const SimulationSlotList slotList{
        std::make_shared<const StreamingSimulationSlot>(ready(0, local).toStreaming()),
        std::make_shared<const StreamingSimulationSlot>(ready(1, bralix).toStreaming())};
    test::await(rig.stopLocal(slotList));
    test::settle();
    EXPECT_TRUE(rig.log.filter("bralix").isEmpty()) << "network camera slots go on streaming";
    EXPECT_EQ(rig.events.texts, QStringList{"stopped 0"});

    // Slot 0 is stopped a second time, as the list still shows it streaming, and that reaches the
    // SDK stop again. This gives one held call for each kind of camera.
    rig.script.hold("stopStreaming");
    rig.script.hold("bralix.stop");
    auto stopping = rig.stopAll(slotList);
    // If the stops ran one after the other, the first would block the second, both could never be
    // waiting together, and this would time out.
    EXPECT_TRUE(test::waitUntil([&] {
        return rig.script.waiting("stopStreaming") == 1 && rig.script.waiting("bralix.stop") == 1;
    })) << "the stops run side by side";
    rig.script.release("stopStreaming");
    rig.script.release("bralix.stop");
    test::await(std::move(stopping));
    test::settle();
    // The first entry is from stopLocal. The other two are from stopAll, with slot 0 ahead because
    // its hold was released first.
    EXPECT_EQ(rig.events.texts, (QStringList{"stopped 0", "stopped 0", "stopped 1"}));
}

using SimulationStreamAllTest = SimulationStreamTestBase;

TEST_F(SimulationStreamAllTest, NothingConfiguredDoesNothing) {
    test::await(
        rig.streamAll(SimulationSlotList{SimulationSlotEntity::empty(0), SimulationSlotEntity::empty(1)}));
    test::settle();
    EXPECT_TRUE(rig.log.isEmpty());
    EXPECT_TRUE(rig.events.texts.isEmpty());
}

TEST_F(SimulationStreamAllTest, PendingChangeRestartsEveryStreamingLocalSlotPhaseByPhase) {
    rig.textures.references[kPath0] = 1;
    auto cam0 = putLocal(0, kPath0, 7);
    auto cam1 = putLocal(1, kPath1, 9, 2, 0);  // format 2 is wanted, 0 runs
    // Slot 2 is ready and has no applied format, so it takes part in the apply and start phases
    // but not in the stop phase.
    auto cam2 = putLocal(2, QStringLiteral("/dev/video4"), 11, 0, std::nullopt);
    // No start ran in this test, so the hold is entered by hand. It has to agree with the count:
    // one reference for the preview and one for the slot make 2. Without the mark the stop would
    // not release anything.
    rig.holds.mark(0, kPath0);  // slot 0 streams: it holds its reference
    rig.textures.references[kPath0] = 2;
    const SimulationSlotList slotList{
        std::make_shared<const StreamingSimulationSlot>(ready(0, cam0).toStreaming()),
        std::make_shared<const StreamingSimulationSlot>(
            ready(1, cam1, simProfileConfig(32, 24, 15, "YUY2")).toStreaming()),
        std::make_shared<const ReadySimulationSlot>(ready(2, cam2))};

    rig.script.hold("stopStreaming");
    auto streaming = rig.streamAll(slotList);
    // Slot 0 has no change of its own, but it is stopped as well because slot 1 has one.
    ASSERT_TRUE(test::waitUntil([&] { return rig.script.waiting("stopStreaming") == 2; }))
        << "both streaming local slots stop side by side";
    EXPECT_TRUE(rig.log.filter("setFormat").isEmpty()) << "no format is applied before every stop ended";
    rig.script.release("stopStreaming");
    test::await(std::move(streaming));
    test::settle();

    // A missing entry gives -1. The smallest of the three apply positions being at least 0
    // therefore proves that all three formats were set, and an acquire that never came fails its
    // comparison below.
    const auto at = [&](const QString& entry) { return rig.log.indexOf(entry); };
    const qsizetype lastStop = std::max(at("stopStreaming(7)"), at("stopStreaming(9)"));
    const qsizetype firstApply =
        std::min({at("setFormat(7,0)"), at("setFormat(9,2)"), at("setFormat(11,0)")});
    const qsizetype lastApply = std::max({at("setFormat(7,0)"), at("setFormat(9,2)"), at("setFormat(11,0)")});
    ASSERT_GE(firstApply, 0) << rig.log.join(", ").toStdString();
    // The three phases as positions in the log: the later of the stops lies before the earliest
    // apply, and the latest apply before each of the three acquires.
    EXPECT_LT(lastStop, firstApply);
    EXPECT_LT(lastApply, at("acquire(/dev/video0,64x48)"));
    EXPECT_LT(lastApply, at("acquire(/dev/video2,32x24)"));
    EXPECT_LT(lastApply, at("acquire(/dev/video4,64x48)"));
    EXPECT_EQ(rig.events.texts.filter("started").size(), 3);
    EXPECT_EQ(rig.events.texts.filter("failed").size(), 0) << rig.events.texts.join("; ").toStdString();
    // The stop takes the count from 2 to 1 and the new start brings it back to 2, so the preview's
    // texture is kept throughout.
    EXPECT_EQ(rig.textures.references[kPath0], 2) << "the restart gave back and took one reference";
}

TEST_F(SimulationStreamAllTest, UnchangedStreamsStayAndAFailedFormatKeepsItsSlotUnstarted) {
    rig.bralix->running = true;
    // Desired and applied are both 2, so this streaming slot has no pending change and must not be
    // contacted at all.
    auto bralix = putBralix(0, true);
    auto cam1 = putLocal(1, kPath0, 7, 0, std::nullopt);
    auto cam2 = putLocal(2, kPath1, 9, 0, std::nullopt);
    const SimulationSlotList slotList{
        std::make_shared<const StreamingSimulationSlot>(ready(0, bralix).toStreaming()),
        std::make_shared<const ReadySimulationSlot>(ready(1, cam1)),
        std::make_shared<const ReadySimulationSlot>(ready(2, cam2, simProfileConfig(32, 24, 30, "MJPG")))};
    test::LogCapture logs;
    test::await(rig.streamAll(slotList));
    test::settle();

    // Every configured slot, as the log file shows it.
    const auto prepared = logs.find(QStringLiteral("Prepared configured simulation slots"));
    ASSERT_TRUE(prepared.has_value());
    // Compares the whole text, so the order of the keys and of the slots counts too. The camera id
    // is the address for a network camera and the device path for a local one.
    EXPECT_EQ(textForm(prepared->value(QStringLiteral("slots")).value_or(QVariant())),
              "[{cameraId: 127.0.0.2, cameraType: bralix, slotIndex: 0, status: streaming}, "
              "{cameraId: /dev/video0, cameraType: local, slotIndex: 1, status: ready}, "
              "{cameraId: /dev/video2, cameraType: local, slotIndex: 2, status: ready}]");
    EXPECT_TRUE(rig.log.filter("bralix").isEmpty()) << rig.log.join(", ").toStdString();
    EXPECT_FALSE(rig.log.contains("acquire(/dev/video2,64x48)"));
    EXPECT_EQ(rig.events.texts.filter("started"), QStringList{"started 1"});
    const QStringList failures = rig.events.texts.filter("failed");
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith("failed 2 apply_simulation_slot_stream_format"))
        << failures[0].toStdString();
}

TEST_F(SimulationStreamAllTest, BralixSlotWithAPendingChangeRestartsAlone) {
    rig.bralix->running = true;
    auto record = bralixRecord(true);
    // Format 1 wanted, 2 running.
    rig.store.set(std::make_shared<const BralixSimulationSlotSession>(
        0, record, test::simBralixFormats(), QList<BralixCodec>{*record->selectedCodec()}, 1, 2));
    auto local = putLocal(1, kPath0, 7);
    // Mark and count are entered together to make the local slot look as if a start had run.
    rig.holds.mark(1, kPath0);
    rig.textures.references[kPath0] = 1;
    const SimulationSlotList slotList{
        std::make_shared<const StreamingSimulationSlot>(
            ready(0, record, simProfileConfig(1920, 1080, 60, "NV12")).toStreaming()),
        std::make_shared<const StreamingSimulationSlot>(ready(1, local).toStreaming())};
    test::await(rig.streamAll(slotList));
    test::settle();
    EXPECT_EQ(rig.log.filter("bralix.stop").size(), 1);
    EXPECT_EQ(rig.log.filter("bralix.format").size(), 1);
    EXPECT_EQ(rig.log.filter("bralix.start").size(), 1);
    // Stop, then format, then start: the new format is sent while no stream is running. The counts
    // above make sure that each entry exists once, so no position here is -1.
    EXPECT_LT(rig.log.indexOf("bralix.stop(127.0.0.2)"), rig.log.indexOf("bralix.format(127.0.0.2)"));
    EXPECT_LT(rig.log.indexOf("bralix.format(127.0.0.2)"), rig.log.indexOf("bralix.start(127.0.0.2,h264)"));
    // A pending change on a network camera does not bring the local slots down, in contrast to one
    // on a local slot, which restarts the streaming local slots together.
    EXPECT_TRUE(rig.log.filter("orchestrator").isEmpty()) << "the local stream is left alone";
    EXPECT_EQ(rig.events.texts, (QStringList{"stopped 0", "started 0"}));
}

// Slots whose stream was lost (no picture, a stop that failed) restart on their own, whatever their
// stop answers; the other streams keep running.
TEST_F(SimulationStreamAllTest, LostStreamsRestartOnTheirOwnEvenWhenTheirStopFails) {
    rig.bralix->running = true;
    auto local0 = putLocal(0, kPath0, 7);
    auto local1 = putLocal(1, kPath1, 9);
    rig.holds.mark(0, kPath0);
    rig.holds.mark(1, kPath1);
    rig.textures.references[kPath0] = 1;
    rig.textures.references[kPath1] = 1;
    auto record = putBralix(2, true);
    // The stop keeps failing and the fake goes on running, like a camera that does not answer.
    rig.script.fail("bralix.stop", std::make_exception_ptr(PlainException("Connection refused")));
    const SimulationSlotList slotList{
        std::make_shared<const StreamingSimulationSlot>(ready(0, local0).toStreaming()),
        std::make_shared<const StreamingSimulationSlot>(ready(1, local1).toStreaming()),
        std::make_shared<const StreamingSimulationSlot>(ready(2, record).toStreaming())};

    // The second argument names the slots whose stream was lost. None of the sessions has a
    // pending format, so this set is the sole reason for a restart, and slot 1 is not in it.
    test::await(rig.streamAll(slotList, {0, 2}));
    test::settle();

    EXPECT_TRUE(rig.log.contains("stopStreaming(7)")) << rig.log.join(", ").toStdString();
    EXPECT_FALSE(rig.log.contains("stopStreaming(9)")) << "slot 1's stream is left alone";
    // Slot 1's camera path must not appear anywhere in the log, which covers taking and releasing
    // its texture.
    EXPECT_TRUE(rig.log.filter("/dev/video2").isEmpty()) << rig.log.join(", ").toStdString();
    EXPECT_LT(rig.log.indexOf("stopStreaming(7)"), rig.log.indexOf("acquire(/dev/video0,64x48)"));
    // The failed stop is tried once and not repeated before the start.
    EXPECT_EQ(rig.log.filter("bralix.stop").size(), 1);
    const QStringList events = rig.events.texts;
    EXPECT_TRUE(events.contains("stopped 0")) << events.join("; ").toStdString();
    EXPECT_EQ(events.filter(QRegularExpression("^failed 2 stop_simulation_slot_stream")).size(), 1)
        << events.join("; ").toStdString();
    // Slot 2 starts although its stop failed and was reported; waiting for a good stop would leave
    // a lost stream lost.
    EXPECT_EQ(events.filter("started"), (QStringList{"started 0", "started 2"}));
    // No preview reference is entered in this test: the 1 is the slot's own, released by the stop
    // and taken again by the start.
    EXPECT_EQ(rig.textures.references[kPath0], 1) << "the restart gave back and took one reference";
}

}  // namespace
}  // namespace zv
