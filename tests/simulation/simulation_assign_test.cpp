// Putting cameras into slotList_, changing a slot's configuration and emptying slotList_, over recording
// fakes of the camera layers: what is opened, closed, stopped and published, and in which order.
#include <gtest/gtest.h>

#include "features/bralix/data/models/bralix_model.h"
#include "simulation_assign_fakes.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv {
namespace {

using test::SimulationAssignRig;

// Gives null both for a slot without a session and for one that holds a network camera, so a
// non-null result also proves the kind of session.
std::shared_ptr<const LocalSimulationSlotSession> localSession(const SimulationAssignRig& rig, int slot) {
    return std::dynamic_pointer_cast<const LocalSimulationSlotSession>(rig.store.get(slot));
}
std::shared_ptr<const BralixSimulationSlotSession> bralixSession(const SimulationAssignRig& rig, int slot) {
    return std::dynamic_pointer_cast<const BralixSimulationSlotSession>(rig.store.get(slot));
}

// One row of the failure table. The message is the text after the event's prefix, and opened says
// whether the check fails after the camera was opened, in which case it has to be closed again.
struct AssignFailureCase {
    const char* name;
    SimulationConfigType type;
    std::optional<int> profileIndex;
    std::optional<int> deviceIndex;
    const char* message;
    bool opened;
};

class SimulationSlotConfigFailureTest : public ::testing::TestWithParam<AssignFailureCase> {};

// Each failure is one event with the check's text; a camera opened before it is closed again and
// the slot stays empty.
TEST_P(SimulationSlotConfigFailureTest, FailureIsOneEventAndLeavesNoOpenCamera) {
    const AssignFailureCase& c = GetParam();
    SimulationAssignRig rig;
    // The camera is /dev/video2 in every row; the rows vary the index claimed for it, the
    // configuration type and the profile.
    const auto result = rig.configureSlot(0, rig.camera(1), c.deviceIndex, c.type, c.profileIndex);

    EXPECT_FALSE(result.success);
    // These failures are told through the event, and the result carries no text. Refusals such as
    // a camera already in use work the other way round: text in the result and no event.
    EXPECT_EQ(result.error, std::nullopt);
    EXPECT_TRUE(sameSimulationSlots(result.slotList, rig.grid));
    EXPECT_EQ(rig.texts(), QStringList{QStringLiteral("failed 0 assign_camera_to_slot: ") + c.message});
    EXPECT_EQ(rig.log.contains(QStringLiteral("prepare(/dev/video2,1)")), c.opened);
    // Checked in every row: where the camera was opened it proves the closing, elsewhere that
    // nothing was opened.
    EXPECT_TRUE(rig.localCameras.open.isEmpty());
    EXPECT_EQ(rig.store.get(0), nullptr);
}

// The three profile rows fail once the camera is open, because the profile is resolved after the
// open; the three index rows fail before it. Profile 2 exists but is incomplete, while 3 finds no
// profile.
INSTANTIATE_TEST_SUITE_P(
    Table, SimulationSlotConfigFailureTest,
    ::testing::Values(
        AssignFailureCase{"NoProfileIndex", SimulationConfigType::profile, std::nullopt, 1,
                          "Bad state: A profile must be selected before assignment.", true},
        AssignFailureCase{"ProfileGone", SimulationConfigType::profile, 3, 1,
                          "Bad state: Selected profile is no longer available.", true},
        AssignFailureCase{"ProfileIncomplete", SimulationConfigType::profile, 2, 1,
                          "Bad state: Selected profile is incomplete and cannot be used for simulation.",
                          true},
        AssignFailureCase{"IndexOutOfRange", SimulationConfigType::defaultConfig, std::nullopt, 8,
                          "Bad state: Local camera index is out of range. The device may have disconnected.",
                          false},
        AssignFailureCase{"NoIndex", SimulationConfigType::defaultConfig, std::nullopt, std::nullopt,
                          "Bad state: Local camera index is out of range. The device may have disconnected.",
                          false},
        // The scan changed since the dialog: index 2 now names another camera.
        AssignFailureCase{"IndexNamesAnotherCamera", SimulationConfigType::defaultConfig, std::nullopt, 2,
                          "Bad state: Local camera index is out of range. The device may have disconnected.",
                          false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimulationSlotConfigTest, UpdatingAnEmptySlotFails) {
    SimulationAssignRig rig;
    // An empty slot has no camera to configure. The update returns null, and the event takes its
    // slot number, 4, from the entity passed in.
    const auto updated = test::await(
        rig.update(SimulationConfigType::defaultConfig, std::nullopt, SimulationSlotEntity::empty(4)));
    EXPECT_EQ(updated, nullptr);
    EXPECT_EQ(rig.texts(),
              QStringList{QStringLiteral(
                  "failed 4 update_simulation_slot_config: Cannot update config for an empty slot.")});
}

TEST(SimulationSlotConfigTest, OnSensorProfileIsReadThroughTheSlotsOpenCamera) {
    SimulationAssignRig rig;
    const auto result = rig.configureSlot(0, rig.camera(1), 1, SimulationConfigType::ospProfile);
    ASSERT_TRUE(result.success);
    // Exactly one read, and it carries the handle the slot has just opened: 100 is the first one
    // the fake gives out. A second open of the same camera would show as another number.
    ASSERT_EQ(rig.osp.contexts.size(), 1u);
    ASSERT_TRUE(rig.osp.contexts[0].has_value());
    EXPECT_EQ(rig.osp.contexts[0]->handle.value, 100);
    ASSERT_TRUE(result.slot->config()->profile.has_value());
    EXPECT_EQ(result.slot->config()->profile->profileName.toStdString(), "OSP");
    EXPECT_EQ(*result.slot->config()->profile, rig.osp.ospProfile);
    // The profile came from the sensor, so there is no position in the stored collection to
    // remember.
    EXPECT_EQ(result.slot->config()->profileIndex, std::nullopt);
    // The profile's format (64x48@30 YUY2) is the one the slot wants.
    EXPECT_EQ(localSession(rig, 0)->desiredFormatIndex(), 0);
}

TEST(SimulationAssignTest, EmptySlotGetsAnOpenCameraAndAnAssignedEvent) {
    SimulationAssignRig rig;
    const auto result = rig.configureSlot(2, rig.camera(1), 1, SimulationConfigType::profile, 0);

    ASSERT_TRUE(result.success);
    EXPECT_EQ(rig.texts(), QStringList{QStringLiteral("assigned 2")});
    const auto session = localSession(rig, 2);
    ASSERT_NE(session, nullptr);
    const LocalCameraSession& record = session->cameraSession();
    // The id is built from slot and device path, which keeps the sessions of different slots
    // apart.
    EXPECT_EQ(record.id, QStringLiteral("simulation-2-/dev/video2"));
    EXPECT_EQ(record.descriptor, (LocalCameraDescriptor{"CAM-1", "/dev/video2", 1, "CAM-1"}));
    EXPECT_EQ(record.handle.value, 100);
    EXPECT_TRUE(record.isOpen);
    // Profile 0 names 32x24@15 YUY2: the camera's format 2.
    EXPECT_EQ(session->desiredFormatIndex(), 2);
    // Assigning resolves the format but does not write it; applied stays empty while the stream
    // has not started.
    EXPECT_EQ(session->appliedFormatIndex(), std::nullopt);
    EXPECT_EQ(result.slot->camera()->cameraType(), CameraType::local);
    // The chosen format is kept in the slot's camera as well as in the session, and the two have
    // to agree.
    EXPECT_EQ(
        std::dynamic_pointer_cast<const PreparedLocalCamera>(result.slot->camera())->selectedFormatIndex(),
        2);
    EXPECT_TRUE(result.slot->status() == SimulationSlotStatus::ready);
}

TEST(SimulationAssignTest, SameCameraKeepsItsHandleAndTheSlotsClass) {
    SimulationAssignRig rig;
    ASSERT_TRUE(rig.configureSlot(0, rig.camera(1), 1).success);
    // The slot streams meanwhile.
    const auto ready = std::dynamic_pointer_cast<const ReadySimulationSlot>(rig.grid[0]);
    // Only the slot object is swapped for a streaming one; the session and its handle in the store
    // stay as the assignment left them.
    rig.grid[0] = std::make_shared<const StreamingSimulationSlot>(ready->toStreaming());
    // Emptied so that the checks below see the second call alone, without the open and the event
    // of the first.
    rig.log.clear();
    rig.texts().clear();

    const auto result = rig.configureSlot(0, rig.camera(1), 1, SimulationConfigType::profile, 1);

    ASSERT_TRUE(result.success);
    // The event says streaming: a new configuration for the same camera keeps the slot's state and
    // does not fall back to ready.
    EXPECT_EQ(rig.texts(), QStringList{QStringLiteral("updated 0 streaming")});
    EXPECT_TRUE(rig.log.filter(QStringLiteral("prepare")).isEmpty());
    EXPECT_TRUE(rig.log.filter(QStringLiteral("releaseHandle")).isEmpty());
    // Still the first handle. Closing and opening again would have given 101.
    EXPECT_EQ(localSession(rig, 0)->cameraSession().handle.value, 100);
    EXPECT_EQ(localSession(rig, 0)->desiredFormatIndex(), 0);
    EXPECT_EQ(result.slot->config()->profileIndex, 1);
}

TEST(SimulationAssignTest, CameraOfAnotherSlotIsRefusedAndNothingChanges) {
    SimulationAssignRig rig;
    ASSERT_TRUE(rig.configureSlot(0, rig.camera(1), 1).success);
    rig.texts().clear();
    const SimulationSlotList before = rig.grid;

    const auto result = rig.configureSlot(3, rig.camera(1), 1);

    EXPECT_FALSE(result.success);
    // Users count slots from 1, so the camera held by index 0 is reported as slot 1.
    EXPECT_EQ(result.error, QStringLiteral("Camera already in use by slot 1"));
    EXPECT_TRUE(sameSimulationSlots(result.slotList, before));
    EXPECT_TRUE(rig.texts().isEmpty());
    EXPECT_EQ(rig.store.get(3), nullptr);
}

TEST(SimulationAssignTest, SlotOutsideTheListIsRefused) {
    SimulationAssignRig rig;
    // The list has slots 0 to 7, so 8 is the first index past its end. Unlike the in-use text,
    // this one names the raw index.
    const auto result = rig.configureSlot(8, rig.camera(1), 1);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, QStringLiteral("Simulation slot 8 is out of range."));
    EXPECT_TRUE(rig.texts().isEmpty());
}

TEST(SimulationAssignTest, AnotherCameraClosesTheOldOneBeforeTheNewOneOpens) {
    SimulationAssignRig rig;
    ASSERT_TRUE(rig.configureSlot(0, rig.camera(1), 1).success);
    rig.log.clear();
    rig.texts().clear();

    // The rig's camera n sits at /dev/video(2n): camera 1 is /dev/video2 and camera 3 is
    // /dev/video6.
    const auto result = rig.configureSlot(0, rig.camera(3), 3);

    ASSERT_TRUE(result.success);
    EXPECT_EQ(rig.texts(), QStringList{QStringLiteral("updated 0 ready")});
    const int closed = rig.log.indexOf(QStringLiteral("releaseHandle(100)"));
    const int opened = rig.log.indexOf(QStringLiteral("prepare(/dev/video6,3)"));
    ASSERT_GE(closed, 0) << rig.log.join("; ").toStdString();
    // A missing prepare gives -1 and fails here too, so this line proves both that the new camera
    // was opened and that it came second.
    EXPECT_LT(closed, opened);
    // Handles are numbered upwards from 100, so 101 is the new camera and the old one is no longer
    // open.
    EXPECT_EQ(rig.localCameras.open, QSet<int>{101});
}

// Its old session is gone, so the slot is published empty after the failure.
TEST(SimulationAssignTest, FailedReassignmentLeavesTheSlotEmpty) {
    SimulationAssignRig rig;
    ASSERT_TRUE(rig.configureSlot(0, rig.camera(1), 1).success);
    rig.texts().clear();

    // The old camera is closed before the new one is tried, so when profile 7 turns out to be
    // missing there is nothing to go back to.
    const auto result = rig.configureSlot(0, rig.camera(3), 3, SimulationConfigType::profile, 7);

    EXPECT_FALSE(result.success);
    // The order matters to a listener: the reason comes first, then the empty slot. A failure on a
    // slot that was empty from the start publishes just the first.
    EXPECT_EQ(
        rig.texts(),
        (QStringList{"failed 0 assign_camera_to_slot: Bad state: Selected profile is no longer available.",
                     "cleared 0"}));
    EXPECT_EQ(rig.store.get(0), nullptr);
    EXPECT_TRUE(rig.localCameras.open.isEmpty());
}

// Two dialogs at once: the second may not put the camera the first is opening into another slot.
TEST(SimulationAssignTest, CameraBeingAssignedElsewhereIsRefused) {
    SimulationAssignRig rig;
    // Holds the first assignment inside the open, the moment when the camera is taken but no slot
    // shows it yet.
    rig.script.hold(QStringLiteral("prepare"));
    // Not awaited: the call has to stay pending while the second one runs.
    auto first =
        rig.configure(rig.camera(1), SimulationConfigType::defaultConfig, 1, std::nullopt, 0, rig.grid);
    // Without this wait the second call could come before the first has reached the open, and the
    // test would prove nothing.
    ASSERT_TRUE(test::waitUntil([&] { return rig.script.waiting(QStringLiteral("prepare")) == 1; }));

    // Given the same list, in which slot 0 is still empty, so the refusal can't come from the
    // list. It has to come from a note of the assignment in progress.
    const auto second = test::await(
        rig.configure(rig.camera(1), SimulationConfigType::defaultConfig, 1, std::nullopt, 5, rig.grid));
    // Has to come before the await below, which would otherwise wait on the held open.
    rig.script.release(QStringLiteral("prepare"));
    const auto firstResult = test::await(std::move(first));

    EXPECT_EQ(second.error, QStringLiteral("Camera already in use by slot 1"));
    EXPECT_TRUE(firstResult.success);
    EXPECT_EQ(rig.localCameras.open.size(), 1);
    EXPECT_EQ(rig.store.get(5), nullptr);
}

// Input and expected result for one network camera: what it offers and runs, then the codec and
// the two format indices the new session should hold.
struct BralixAssignCase {
    const char* name;
    bool running;
    QList<BralixCodec> codecs;
    // What the running stream reports.
    std::optional<QString> runningCodec;
    // Stands for the whole running format: 720 makes the test report 1280x720 at 30, another value
    // 1920 wide at 30. When it is empty the status is left as the rig set it.
    std::optional<int> runningHeight;
    QString codec;
    std::optional<int> desired;
    std::optional<int> applied;
};

class SimulationAssignBralixTest : public ::testing::TestWithParam<BralixAssignCase> {};

// A stopped camera gets a codec chosen from its list and a pending format. A running one has codec
// and format taken over from its stream, so that the assignment does not disturb it.
TEST_P(SimulationAssignBralixTest, InitialCodecAndFormatIndices) {
    const BralixAssignCase& c = GetParam();
    SimulationAssignRig rig;
    rig.bralix->formats = test::simBralixFormats();
    rig.bralix->codecs = c.codecs;
    rig.bralix->running = c.running;
    rig.bralix->runningStatus.codec = c.runningCodec;
    if (c.runningHeight) {
        rig.bralix->runningStatus.width = *c.runningHeight == 720 ? 1280 : 1920;
        rig.bralix->runningStatus.height = c.runningHeight;
        rig.bralix->runningStatus.framerate = 30;
    }
    // A discovery record keeps its class.
    BralixEntityFields fields = test::simBralixCamera()->fields();
    fields.mac = QStringLiteral("aa:bb");
    // Passed in as the derived class, with a MAC address added, to show that copying the record
    // with new values loses neither.
    const auto given = std::make_shared<const BralixModel>(fields);

    const auto result = rig.configureSlot(1, given, std::nullopt);

    ASSERT_TRUE(result.success) << rig.texts().join("; ").toStdString();
    const auto session = bralixSession(rig, 1);
    ASSERT_NE(session, nullptr);
    const auto record = session->camera();
    // The cast succeeds only if the stored record is still the derived class; a copy made as the
    // base class would give null.
    EXPECT_NE(dynamic_cast<const BralixModel*>(record.get()), nullptr);
    EXPECT_EQ(record->selectedCodec()->name, c.codec);
    EXPECT_EQ(record->deviceName(), QStringLiteral("bralix-sim"));
    EXPECT_EQ(record->mac(), QStringLiteral("aa:bb"));
    EXPECT_TRUE(record->isConnected());
    EXPECT_EQ(record->isStreaming(), c.running);
    EXPECT_EQ(session->desiredFormatIndex(), c.desired);
    // Empty for the stopped rows and equal to desired for the running one: a format counts as
    // applied when the camera is seen to run it.
    EXPECT_EQ(session->appliedFormatIndex(), c.applied);
    EXPECT_EQ(rig.texts(), QStringList{QStringLiteral("assigned 1")});
}

// The flag at the end says whether the codec is available. The two H264 entries also differ in
// case, as camera answers may.
const BralixCodec kH264Off{QStringLiteral("H264"), {}, false};
const BralixCodec kH265On{QStringLiteral("h265"), {}, true};
const BralixCodec kMjpgOff{QStringLiteral("mjpg"), {}, false};
const BralixCodec kH264On{QStringLiteral("h264"), {}, true};

// The rows give the order of choice for a stopped camera: available h264 wins even from second
// place, then comes an available codec, and with none available the first in the list. The running
// row keeps h265 although h264 is available, and 720 at 30 is format 2.
INSTANTIATE_TEST_SUITE_P(
    Table, SimulationAssignBralixTest,
    ::testing::Values(
        BralixAssignCase{
            "StoppedSkipsUnavailableH264", false, {kH264Off, kH265On}, {}, {}, "h265", 0, std::nullopt},
        BralixAssignCase{
            "StoppedNoneAvailableTakesFirst", false, {kMjpgOff, kH264Off}, {}, {}, "mjpg", 0, std::nullopt},
        BralixAssignCase{
            "StoppedPrefersAvailableH264", false, {kH265On, kH264On}, {}, {}, "h264", 0, std::nullopt},
        BralixAssignCase{
            "RunningKeepsItsCodecAndFormat", true, {kH264On, kH265On}, "h265", 720, "h265", 2, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Reassigning a slot whose network camera streams stops that stream, as clearing does.
TEST(SimulationAssignTest, ReassigningAStreamingNetworkCameraSlotStopsItsStream) {
    SimulationAssignRig rig;
    rig.bralix->formats = test::simBralixFormats();
    rig.bralix->codecs = {kH264On};
    // Set before the assignment, so that the slot takes the camera over as already streaming and
    // there is a stream to stop later.
    rig.bralix->running = true;
    ASSERT_TRUE(rig.configureSlot(0, test::simBralixCamera(), std::nullopt).success);
    rig.log.clear();

    ASSERT_TRUE(rig.configureSlot(0, rig.camera(1), 1).success);

    EXPECT_TRUE(rig.log.contains(QStringLiteral("bralix.stop(127.0.0.2)")))
        << rig.log.join("; ").toStdString();
    // The old stream ends before the new camera is opened, the same order as for two local
    // cameras. A missing prepare would give -1 and fail.
    EXPECT_LT(rig.log.indexOf(QStringLiteral("bralix.stop(127.0.0.2)")),
              rig.log.indexOf(QStringLiteral("prepare(/dev/video2,1)")));
}

// An unreachable network camera cannot stop its stream; the slot still takes the new camera, and the
// failed stop is only logged.
TEST(SimulationAssignTest, AFailedStopOfTheOldNetworkCameraDoesNotKeepTheNewCameraOut) {
    SimulationAssignRig rig;
    rig.bralix->formats = test::simBralixFormats();
    rig.bralix->codecs = {kH264On};
    rig.bralix->running = true;
    ASSERT_TRUE(rig.configureSlot(0, test::simBralixCamera(), std::nullopt).success);
    rig.texts().clear();
    // Scripted after the first assignment, so that it hits the stop made by the reassignment.
    rig.script.fail(QStringLiteral("bralix.stop"),
                    std::make_exception_ptr(StateError(QStringLiteral("Connection refused"))));
    test::LogCapture logs;

    const auto result = rig.configureSlot(0, rig.camera(1), 1);

    EXPECT_TRUE(result.success);
    // One event, and no failure among them: the failed stop is reported to the log and nowhere
    // else. Clearing a slot treats the same failure differently and publishes it.
    EXPECT_EQ(rig.texts(), QStringList{QStringLiteral("updated 0 ready")});
    ASSERT_NE(localSession(rig, 0), nullptr) << "the new camera's session";
    EXPECT_EQ(localSession(rig, 0)->camera()->devicePath(), QStringLiteral("/dev/video2"));
    const auto warnings =
        logs.withPrefix(QStringLiteral("Could not stop the previous camera of the simulation slot"));
    // Exactly one warning, with the slot index as a field, so that the log tells which slot was
    // concerned.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, LogLevel::warning);
    EXPECT_EQ(warnings[0].value(QStringLiteral("slotIndex")), QVariant(0));
}

// Found streaming another format than the slot's profile asks, a network camera keeps the profile's
// format pending (written at the next start); found streaming the profile's format, it is applied.
TEST(SimulationAssignTest, NetworkCameraCountsAsAppliedOnlyWhenItRunsTheResolvedFormat) {
    struct Case {
        const char* what;
        int runningWidth, runningHeight, runningRate;
        std::optional<int> applied;
    };
    // In the rig's format list 1080p60 is index 1 and 720p30 is index 2. The profile asks for
    // index 1 in both cases, so desired is 1 each time, while applied follows the camera: 2 in the
    // first case, 1 in the second.
    const Case cases[] = {{"runs 720p30, the profile asks 1080p60", 1280, 720, 30, 2},
                          {"runs 1080p60 as the profile asks", 1920, 1080, 60, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimulationAssignRig rig;
        rig.bralix->formats = test::simBralixFormats();
        rig.bralix->codecs = {kH264On};
        rig.bralix->running = true;
        rig.bralix->runningStatus.width = c.runningWidth;
        rig.bralix->runningStatus.height = c.runningHeight;
        rig.bralix->runningStatus.framerate = c.runningRate;
        // Stored under the camera's device name, the key by which its profiles are looked up; the
        // assignment then asks for index 0.
        rig.profileStore.collections.insert(
            QStringLiteral("bralix-sim"),
            ProfileCollection{
                QStringLiteral("bralix-sim"),
                {test::assignProfile(QStringLiteral("Fast"), 1920, 1080, 60, QStringLiteral("NV12"))},
                0});

        const auto result =
            rig.configureSlot(1, test::simBralixCamera(), std::nullopt, SimulationConfigType::profile, 0);

        ASSERT_TRUE(result.success) << rig.texts().join("; ").toStdString();
        const auto session = bralixSession(rig, 1);
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(session->desiredFormatIndex(), 1) << "the profile's format";
        EXPECT_EQ(session->appliedFormatIndex(), c.applied) << "what the camera runs";
    }
}

// A camera in its boot loader has no stream format: refused before anything is opened, with the way out.
TEST(SimulationAssignTest, BootLoaderCameraIsRefusedWithTheWayOut) {
    SimulationAssignRig rig;
    // The scan entry is changed along with the option, so index 1 still names the chosen camera.
    // Without this the index check could refuse it first, with another message.
    rig.discovery[1] = QStringLiteral("UnknownBoot (/dev/video2)");

    const auto result = rig.configureSlot(
        1, test::localOption(QStringLiteral("UnknownBoot"), QStringLiteral("/dev/video2")), 1);

    EXPECT_FALSE(result.success);
    // Slot index 1 is shown as slot 2, counted from 1 for the user.
    EXPECT_EQ(result.error,
              QStringLiteral("Slot 2: UnknownBoot is in its boot loader and cannot stream: repair it "
                             "with the Recondition Tool (Tools tab, Firmware Information)."));
    EXPECT_TRUE(rig.texts().isEmpty());
    // An empty log proves that the check comes before any call to the camera, the open included.
    EXPECT_TRUE(rig.log.isEmpty()) << rig.log.join("; ").toStdString();
    EXPECT_EQ(rig.store.get(1), nullptr);
}

// Streams slot 0's camera as the start does, so that clearing finds what a streaming slot holds.
void streamSlot(SimulationAssignRig& rig, int slot) {
    // Gives null if the slot isn't ready, so the slot has to be configured first and not yet
    // streaming.
    auto ready = std::dynamic_pointer_cast<const ReadySimulationSlot>(rig.grid[slot]);
    // The list holds this one slot, so nothing else in the grid is started.
    test::await(rig.streamAll(SimulationSlotList{ready}));
    test::settle();
    // ASSERT needs a function that returns void, and it leaves this helper, not the calling test,
    // which goes on after a failure.
    ASSERT_EQ(rig.events.started.size(), 1u) << rig.events.texts.join("; ").toStdString();
}

TEST(SimulationClearTest, StreamingLocalSlotGivesEverythingBack) {
    SimulationAssignRig rig;
    ASSERT_TRUE(rig.configureSlot(0, rig.camera(1), 1).success);
    streamSlot(rig, 0);
    // Log, reports and events are all emptied, so the exact lists below hold what clearing alone
    // did.
    rig.log.clear();
    rig.reports.clear();
    rig.texts().clear();

    test::await(rig.clear(0));

    // The order runs from the consumer back to the camera: the frame pump, the stream, the
    // texture, then the handle. The handle goes last because stopStreaming still needs it.
    EXPECT_EQ(rig.log, (QStringList{"orchestrator.stop(0)", "stopStreaming(100)", "release(/dev/video2)",
                                    "releaseHandle(100)"}));
    EXPECT_EQ(rig.reports, (QStringList{"clearFrame 0", "clearFps 0"}));
    EXPECT_EQ(rig.texts(), QStringList{"cleared 0"});
    // The start took one reference on the device's texture, and clearing gives back exactly that
    // one.
    EXPECT_EQ(rig.textures.references.value("/dev/video2"), 0);
    EXPECT_TRUE(rig.localCameras.open.isEmpty());
    EXPECT_EQ(rig.store.get(0), nullptr);
}

TEST(SimulationClearTest, AfterADisconnectOnlyTheHandleIsClosed) {
    SimulationAssignRig rig;
    ASSERT_TRUE(rig.configureSlot(0, rig.camera(1), 1).success);
    rig.log.clear();

    // The second argument says that the camera has disconnected. Its handle is still closed, or it
    // would stay open in the SDK with no slot to own it.
    test::await(rig.clear(0, true));

    EXPECT_EQ(rig.log, QStringList{"releaseHandle(100)"});
    EXPECT_TRUE(rig.localCameras.open.isEmpty());
}

TEST(SimulationClearTest, SlotWithoutSessionStillClearsFrameRateAndPublishes) {
    SimulationAssignRig rig;
    // Slot 6 was never assigned, so no camera layer is called, yet a listener still gets its event
    // and can drop an old frame or rate.
    test::await(rig.clear(6));
    EXPECT_TRUE(rig.log.isEmpty());
    EXPECT_EQ(rig.reports, (QStringList{"clearFrame 6", "clearFps 6"}));
    EXPECT_EQ(rig.texts(), QStringList{"cleared 6"});
}

// A ready slot holds no texture reference: the main preview's reference of the device stays.
TEST(SimulationClearTest, ReadySlotLeavesTheMainPreviewsTexture) {
    SimulationAssignRig rig;
    ASSERT_TRUE(rig.configureSlot(0, rig.camera(1), 1).success);
    // Set by hand to stand for the main preview. A ready slot has taken no reference of its own,
    // so a release on clearing would take this one from 1 to 0 and the preview would lose its
    // texture.
    rig.textures.references[QStringLiteral("/dev/video2")] = 1;

    test::await(rig.clear(0));

    EXPECT_EQ(rig.textures.references.value("/dev/video2"), 1);
    EXPECT_FALSE(rig.log.contains(QStringLiteral("release(/dev/video2)")));
}

TEST(SimulationClearTest, NetworkCameraStreamIsStoppedUnlessItDisconnected) {
    // The same set-up runs with both values, so the flag alone decides whether the stop is sent.
    // The cleared event follows in either case.
    for (const bool disconnected : {false, true}) {
        SimulationAssignRig rig;
        rig.bralix->formats = test::simBralixFormats();
        rig.bralix->running = true;
        ASSERT_TRUE(rig.configureSlot(0, test::simBralixCamera(), std::nullopt).success);
        rig.log.clear();

        test::await(rig.clear(0, disconnected));

        EXPECT_EQ(rig.log.contains(QStringLiteral("bralix.stop(127.0.0.2)")), !disconnected);
        EXPECT_EQ(rig.texts().last(), QStringLiteral("cleared 0"));
    }
}

TEST(SimulationClearTest, FailedStopIsAFailureEventWithoutClearedEvent) {
    SimulationAssignRig rig;
    rig.bralix->formats = test::simBralixFormats();
    rig.bralix->running = true;
    ASSERT_TRUE(rig.configureSlot(0, test::simBralixCamera(), std::nullopt).success);
    rig.texts().clear();
    rig.script.fail(QStringLiteral("bralix.stop"),
                    std::make_exception_ptr(StateError(QStringLiteral("camera gone"))));

    test::await(rig.clear(0));

    // The failure takes the place of the cleared event, so a listener that waits for the cleared
    // event has to handle this one too.
    EXPECT_EQ(rig.texts(), QStringList{"failed 0 clear_simulation_slot: Bad state: camera gone"});
    // The session is dropped even though the stop failed, so the slot doesn't hold on to a camera
    // that no longer answers.
    EXPECT_EQ(rig.store.get(0), nullptr);
}

}  // namespace
}  // namespace zv
