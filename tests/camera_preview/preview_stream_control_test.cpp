/*
 * Checks how the camera preview reacts to start and stop commands, target changes, reports from
 * the Bralix state, stream errors and the replacement of the selected camera. A test typically
 * pushes a target, runs commands through the fixture and then compares the result text, the
 * preview state and the logs of the coordinator and the liveness. The logs are compared as whole
 * lists, so an extra call fails a test just as a missing one does, and they are often cleared
 * after the setup to leave the calls of one step. Table-driven tests build a new fixture per case,
 * and the last test checks the state record by itself.
 */
#include <functional>

#include <gtest/gtest.h>

#include "features/camera_preview/di/camera_preview_providers.h"
#include "features/camera_preview/presentation/providers/preview_main_camera_selection_handoff.h"
#include "preview_stream_control_fixture.h"
#include "support/log_capture.h"

namespace zv::test {
namespace {

// These paths serve as ids and texture paths; the scripted coordinator opens no device.
const QString kUsb0 = QStringLiteral("/dev/video0");
const QString kUsb2 = QStringLiteral("/dev/video2");
const QString kBralixIp = QStringLiteral("127.0.0.2");

using Reason = LocalCameraStreamStopReason;

// Flattens a result into one comparable string, so that a single check covers both kind and
// message, as in "ignored:Preview is busy". Whatever is neither succeeded nor failed counts as
// ignored.
QString textOf(const PreviewCommandResult& r) {
    const char* kind = std::holds_alternative<PreviewCommandSucceeded>(r) ? "succeeded:"
                       : std::holds_alternative<PreviewCommandFailed>(r)  ? "failed:"
                                                                          : "ignored:";
    return QString::fromLatin1(kind) + previewCommandText(r);
}

// Inheriting the fixture lets a test body use its members and helpers directly, with a new
// instance for each test.
class PreviewStreamControlTest : public ::testing::Test, public PreviewStreamControlFixture {};

// --- commands that find the preview in the wrong state -----------------------------------------

TEST_F(PreviewStreamControlTest, CommandsInTheWrongStateAreIgnoredAtOnceWithoutTheCoordinator) {
    // A command that does not fit the state has to answer "ignored" and leave no trace, whichever
    // state it meets.
    struct Case {
        const char* name;
        // Brings the preview into the state the command finds.
        std::function<void(PreviewStreamControlFixture&)> arrange;
        std::function<PreviewCommandResult(PreviewStreamControlFixture&)> command;
        QString expected;
    };
    // The three arrangements build on each other: a target, then a running stream, then a stream
    // stopped with keepLoading. They capture one another by copy, so the table can store them
    // freely.
    const auto withTarget = [](PreviewStreamControlFixture& t) {
        t.targets->push(localPreviewTarget(kUsb0));
    };
    const auto streaming = [withTarget](PreviewStreamControlFixture& t) {
        withTarget(t);
        ASSERT_EQ(textOf(t.start()), "succeeded:Streaming started");
    };
    // Stopping with keepLoading leaves the preview not streaming but still loading, which is the
    // state the table calls held.
    const auto held = [streaming](PreviewStreamControlFixture& t) {
        streaming(t);
        ASSERT_EQ(textOf(t.stop(/*keepLoading=*/true, Reason::formatChanged)), "succeeded:Streaming stopped");
    };
    // A held preview is not streaming, yet its stop is answered with "busy" and not with "not
    // streaming": loading is decided first.
    const std::vector<Case> cases{
        {"start without target", [](PreviewStreamControlFixture&) {},
         [](PreviewStreamControlFixture& t) { return t.start(); }, "ignored:No preview camera is selected"},
        {"stop without target", [](PreviewStreamControlFixture&) {},
         [](PreviewStreamControlFixture& t) { return t.stop(); }, "ignored:No preview camera is selected"},
        {"start while streaming", streaming, [](PreviewStreamControlFixture& t) { return t.start(); },
         "ignored:Preview is already streaming"},
        {"stop while idle", withTarget, [](PreviewStreamControlFixture& t) { return t.stop(); },
         "ignored:Preview is not streaming"},
        {"start while held", held, [](PreviewStreamControlFixture& t) { return t.start(); },
         "ignored:Preview is busy"},
        {"stop while held", held, [](PreviewStreamControlFixture& t) { return t.stop(); },
         "ignored:Preview is busy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture per case keeps the calls and state of one case out of the next.
        PreviewStreamControlFixture t;
        c.arrange(t);
        // The snapshots are taken after the arrangement, whose own starts and stops are already in
        // the logs. The liveness log is emptied instead.
        const CameraPreviewState before = t.state();
        const QStringList coordinatorBefore = t.coordinator->calls;
        t.liveness->calls.clear();
        EXPECT_EQ(textOf(c.command(t)), c.expected);
        EXPECT_EQ(t.state(), before);
        EXPECT_EQ(t.coordinator->calls, coordinatorBefore);
        // The log includes reads, so an ignored command may not even ask the liveness; it has to
        // decide from the preview's own state.
        EXPECT_EQ(t.liveness->calls, QStringList()) << t.liveness->calls.join(", ").toStdString();
    }
}

TEST_F(PreviewStreamControlTest, AHeldStopIsRestartedOnlyWithAllowWhileLoading) {
    // Follows a format change: the stream is stopped while the loading flag stays up, so ordinary
    // commands keep out until the owner of the change starts it again.
    targets->push(localPreviewTarget(kUsb0));
    ASSERT_EQ(textOf(start()), "succeeded:Streaming started");
    ASSERT_EQ(textOf(stop(true, Reason::formatChanged)), "succeeded:Streaming stopped");
    EXPECT_FALSE(state().isStreaming);
    EXPECT_TRUE(state().isLoading);

    // The permitted restart also ends the hold, since loading drops once the stream runs.
    EXPECT_EQ(textOf(start(/*allowWhileLoading=*/true)), "succeeded:Streaming started");
    EXPECT_TRUE(state().isStreaming);
    EXPECT_FALSE(state().isLoading);
    // Both starts and the stop between them reach the coordinator, in this order, and the stop
    // carries the reason it was given.
    EXPECT_EQ(coordinator->calls,
              QStringList({"start:/dev/video0", "stop:/dev/video0:formatChanged", "start:/dev/video0"}));
}

// --- start and stop ------------------------------------------------------------------------------

TEST_F(PreviewStreamControlTest, ALocalStartAndStopKeepTheLivenessInStep) {
    targets->push(localPreviewTarget(kUsb0));
    // Emptied after the push, so that the list below holds the calls of the start alone.
    liveness->calls.clear();

    EXPECT_EQ(textOf(start()), "succeeded:Streaming started");
    // A start opens a generation with beginStart and confirms that ticket with completeStart once
    // the coordinator has answered.
    EXPECT_EQ(liveness->calls, QStringList({"beginStart:/dev/video0", "completeStart:/dev/video0"}));
    EXPECT_TRUE(state().isStreaming);
    EXPECT_FALSE(state().isLoading);
    // Comes from the device path in the coordinator's answer and marks which device's texture the
    // preview shows.
    EXPECT_EQ(state().localTextureDevicePath, kUsb0);
    EXPECT_FALSE(state().bralixRtspUrl);
    EXPECT_EQ(state().bralixPlayerGeneration, 0) << "a local start leaves the player generation alone";
    // Asks the liveness state and not the notifier, so the question itself leaves no log entry.
    EXPECT_TRUE(liveness->state().isLiveFor({CameraType::local, kUsb0}));

    liveness->calls.clear();
    // Whether the current target streams is confirmed with the liveness, at the cost of one logged
    // read.
    EXPECT_TRUE(preview->isCurrentTargetStreaming());
    EXPECT_EQ(liveness->calls, QStringList({"isLiveFor:/dev/video0"}));

    liveness->calls.clear();
    EXPECT_EQ(textOf(stop()), "succeeded:Streaming stopped");
    // A stop opens a new generation and never completes it; that is how the stream ceases to be
    // live. The log is compared before the query further down could add a read.
    EXPECT_EQ(liveness->calls, QStringList({"beginStart:/dev/video0"}));
    EXPECT_FALSE(state().isStreaming);
    EXPECT_FALSE(state().isLoading);
    EXPECT_FALSE(state().localTextureDevicePath);
    EXPECT_FALSE(preview->isCurrentTargetStreaming());
    EXPECT_EQ(coordinator->calls, QStringList({"start:/dev/video0", "stop:/dev/video0:userRequested"}));
}

TEST_F(PreviewStreamControlTest, FailuresOfTheCoordinatorBecomeFailedResultsAndTheErrorMessage) {
    // A StateError thrown by the coordinator does not escape the command: its text, with the
    // prefix "Bad state: ", becomes both the failed result and the state's error message.
    targets->push(localPreviewTarget(kUsb0));
    coordinator->failStartWith = QStringLiteral("Selected Bralix is not available.");
    EXPECT_EQ(textOf(start()), "failed:Bad state: Selected Bralix is not available.");
    EXPECT_FALSE(state().isStreaming);
    EXPECT_FALSE(state().isLoading);
    EXPECT_EQ(state().errorMessage, "Bad state: Selected Bralix is not available.");
    EXPECT_FALSE(liveness->state().isLive) << "a failed start never completes its liveness";

    // The same preview is used again, so this also shows that a failed start does not block the
    // next one.
    coordinator->failStartWith.reset();
    ASSERT_EQ(textOf(start()), "succeeded:Streaming started");
    EXPECT_FALSE(state().errorMessage) << "the next start empties the message";

    // The running stream is kept on purpose for this step: after a failed stop the camera may
    // still be delivering, so the state must not claim otherwise.
    coordinator->failStopWith = QStringLiteral("stuck");
    EXPECT_EQ(textOf(stop()), "failed:Bad state: stuck");
    EXPECT_TRUE(state().isStreaming) << "a failed stop leaves the preview streaming";
    EXPECT_FALSE(state().isLoading);
    EXPECT_EQ(state().errorMessage, "Bad state: stuck");
}

TEST_F(PreviewStreamControlTest, EverySuccessfulStartReadsTheControlsAgainAndAFailedReadIsOnlyLogged) {
    // Created before the commands, so that a warning logged during any of them is caught.
    LogCapture logs;
    targets->push(localPreviewTarget(kUsb0));
    // The failing start comes first, while the counter is still 0, so a read made too early would
    // show at once.
    coordinator->failStartWith = QStringLiteral("camera busy");
    ASSERT_EQ(textOf(start()), "failed:Bad state: camera busy");
    EXPECT_EQ(propertyRefreshes, 0) << "a failed start reads nothing";
    coordinator->failStartWith.reset();

    ASSERT_EQ(textOf(start()), "succeeded:Streaming started");
    EXPECT_EQ(propertyRefreshes, 1);
    ASSERT_EQ(textOf(stop()), "succeeded:Streaming stopped");
    EXPECT_EQ(propertyRefreshes, 1) << "a stop reads nothing";

    // The refresher picks this text up at its next read. That read is counted before it throws, so
    // the counter goes from 1 to 2 although it fails.
    failPropertyRefreshWith = QStringLiteral("the camera did not answer");
    ASSERT_EQ(textOf(start()), "succeeded:Streaming started") << "a failed read leaves the start alone";
    EXPECT_EQ(propertyRefreshes, 2);
    EXPECT_TRUE(state().isStreaming);
    // The failed read shows up in the log alone; the command's result and the streaming flag stay
    // those of a normal start.
    const auto warning = logs.find("Failed to refresh properties after preview streaming started");
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->tag, "CameraPreviewNotifier");
    EXPECT_EQ(warning->level, LogLevel::warning);
    EXPECT_EQ(dataKeys(warning->data), (QStringList{"error", "stackTrace"}));
    EXPECT_EQ(warning->value("error"), QVariant("Bad state: the camera did not answer"));
}

// An ownership is valid while its exclusive section runs. Used afterwards it must be refused, or a
// command could run beside another section.
TEST_F(PreviewStreamControlTest, AnInTransactionCommandWithAFinishedOwnershipThrowsTheGuardsError) {
    targets->push(localPreviewTarget(kUsb0));
    std::optional<MainCameraLifecycleOwnership> finished;
    // The ownership is copied out of the section; by the time the await returns the section is
    // over and the copy is stale.
    await(guard->runExclusive([&finished](const MainCameraLifecycleOwnership& o) -> QCoro::Task<void> {
        finished = o;
        // The returned task comes from a lambda without captures, so it holds nothing that could
        // vanish with the enclosing lambda.
        return [](int) -> QCoro::Task<void> { co_return; }(0);
    }));
    ASSERT_TRUE(finished);
    // The error is thrown to the caller, unlike a coordinator failure, which turns into a failed
    // result. The empty call list below shows that the check comes before any camera work.
    EXPECT_THROW(await(preview->startStreamingInTransaction(*finished, false)), StateError);
    EXPECT_THROW(await(preview->stopStreamingInTransaction(*finished, Reason::userRequested)), StateError);
    EXPECT_FALSE(state().isStreaming);
    EXPECT_TRUE(coordinator->calls.isEmpty());
}

// --- target changes ------------------------------------------------------------------------------

TEST_F(PreviewStreamControlTest, ACameraChangeDuringAStartStopsItsStreamAndShowsTheNewTargetIdle) {
    targets->push(localPreviewTarget(kUsb0));
    // A frame of 2 by 2 pixels with 4 bytes each for rgba, hence 16 bytes.
    frames->setFrame(kUsb0, LocalCameraImageFormat::rgba, QByteArray(16, 'x'), 2, 2);
    // Keeps the start open, so that the target can change in the middle of it. The start is
    // launched without waiting, since the fixture's helper would not return.
    coordinator->holdStarts = true;
    auto starting = preview->startStreaming();
    // Once this entry exists the start is inside the coordinator, past its own beginStart, and the
    // log can be cleared without losing track.
    ASSERT_TRUE(waitUntil([&] { return coordinator->calls.contains("start:/dev/video0"); }));
    EXPECT_TRUE(state().isLoading);
    // Read while the start is under way, so the step of one seen below belongs to the target
    // change.
    const int generationBefore = preview->streamController().operationGeneration();
    liveness->calls.clear();

    // The checks that follow run without an await in between: the old camera loses its liveness,
    // its operations and its frame during the push itself. The beginStart carries the old camera's
    // id, not the new one's.
    targets->push(localPreviewTarget(kUsb2));
    EXPECT_EQ(liveness->calls, QStringList({"beginStart:/dev/video0"}));
    EXPECT_EQ(preview->streamController().operationGeneration(), generationBefore + 1);
    EXPECT_FALSE(frames->state().contains(kUsb0)) << "the old camera's software frame is forgotten";
    coordinator->holdStarts = false;

    // The coordinator did start the old camera, but its result is no longer wanted. The stream is
    // therefore stopped with targetChanged, and the caller gets "ignored" in place of a success.
    EXPECT_EQ(textOf(await(std::move(starting))), "ignored:Preview target changed");
    EXPECT_EQ(coordinator->calls, QStringList({"start:/dev/video0", "stop:/dev/video0:targetChanged"}));
    ASSERT_TRUE(state().target);
    // The start is not carried over: the new camera is shown idle and waits for a command of its
    // own.
    EXPECT_EQ(previewTargetId(*state().target), kUsb2);
    EXPECT_FALSE(state().isStreaming);
    EXPECT_FALSE(state().isLoading);
    EXPECT_FALSE(state().localTextureDevicePath);
    EXPECT_FALSE(liveness->state().isLive);
}

TEST_F(PreviewStreamControlTest, ABralixStartCountsThePlayerGenerationAndASameCameraUpdateResetsIt) {
    // Without the entry the coordinator's callback would have no device to sync, and the markLive
    // expected below would be missing.
    addBralixEntry(kBralixIp);
    targets->push(bralixPreviewTarget(kBralixIp));
    liveness->calls.clear();

    EXPECT_EQ(textOf(start()), "succeeded:Streaming started");
    const QString rtsp = QStringLiteral("rtsp://127.0.0.2:8554/stream");
    EXPECT_TRUE(state().isStreaming);
    EXPECT_EQ(state().bralixRtspUrl, rtsp);
    EXPECT_FALSE(state().localTextureDevicePath);
    // Goes from 0 to 1 with this start; a local start leaves it at 0.
    EXPECT_EQ(state().bralixPlayerGeneration, 1);
    ASSERT_TRUE(state().target);
    EXPECT_EQ(std::get<BralixPreviewTarget>(*state().target).rtspUrl, rtsp)
        << "the started target replaces the derived one";
    // The start's own ticket, then the camera's state reports it streaming.
    EXPECT_EQ(liveness->calls,
              QStringList({"beginStart:127.0.0.2", "markLive:127.0.0.2", "completeStart:127.0.0.2"}));
    EXPECT_TRUE(preview->isCurrentTargetStreaming());

    // The selection publishes the same camera with its stream address: flags kept, player anew.
    const int generationBefore = preview->streamController().operationGeneration();
    // The id is unchanged, so this counts as an update of the same camera: no stop, no new
    // operation generation.
    targets->push(bralixPreviewTarget(kBralixIp, rtsp));
    EXPECT_TRUE(state().isStreaming);
    EXPECT_FALSE(state().isLoading);
    EXPECT_EQ(state().bralixRtspUrl, rtsp);
    // Back from 1 to 0, although the stream goes on with the same address.
    EXPECT_EQ(state().bralixPlayerGeneration, 0);
    EXPECT_EQ(preview->streamController().operationGeneration(), generationBefore) << "no camera change";
}

// The window's close stops a network camera's stream the preview plays when this run started it (a
// camera would go on encoding for nobody); one the camera ran for another client before is left
// running, a local camera's stream is left to the main session's own clean-up, and an idle preview
// sends nothing.
TEST_F(PreviewStreamControlTest, TheExitStopsTheNetworkCameraStreamThisRunStarted) {
    // The clean-up runs once for each of four situations, which relies on the preview staying
    // registered after a run.
    await(cleanup.cleanup());
    EXPECT_TRUE(coordinator->calls.isEmpty()) << "nothing plays";
    targets->push(localPreviewTarget(kUsb0));
    EXPECT_EQ(textOf(start()), "succeeded:Streaming started");
    // Drops the start's entry, so that anything in the log afterwards comes from the clean-up.
    coordinator->calls.clear();
    await(cleanup.cleanup());
    EXPECT_TRUE(coordinator->calls.isEmpty()) << coordinator->calls.join(',').toStdString();
    // The local preview still runs after the clean-up, so it is stopped by command before the
    // network camera takes its place.
    EXPECT_EQ(textOf(stop()), "succeeded:Streaming stopped");

    addBralixEntry(kBralixIp);
    targets->push(bralixPreviewTarget(kBralixIp));
    EXPECT_EQ(textOf(start()), "succeeded:Streaming started");
    coordinator->calls.clear();
    // The scripted coordinator notes nothing in startedHere, so this stream counts as one the
    // camera was already running.
    await(cleanup.cleanup());
    EXPECT_TRUE(coordinator->calls.isEmpty()) << "taken over, not started here";
    EXPECT_TRUE(state().isStreaming);

    // The same camera and the same playing stream, now noted as started by this run: this one
    // entry decides whether the clean-up sends the stop.
    startedHere.noteStarted(kBralixIp);
    await(cleanup.cleanup());
    EXPECT_EQ(coordinator->calls, QStringList{"stop:127.0.0.2:sessionReleased"});
    EXPECT_FALSE(state().isStreaming);
}

TEST_F(PreviewStreamControlTest, TheBralixStateDrivesStreamingLivenessAndAVanishedCameraStopsTheOperations) {
    // No start command is given in this test: streaming, address and liveness follow from what the
    // Bralix state reports.
    addBralixEntry(kBralixIp);
    targets->push(bralixPreviewTarget(kBralixIp));
    // A copy taken while the camera is idle. The later reports are each derived from it, so none
    // inherits the stream status of the one before.
    const BralixEntity device = bralix->state().deviceStates.value(kBralixIp)->device;

    liveness->calls.clear();
    bralix->syncSelectedDevice(device.copyWith(
        {.isStreaming = true,
         .streamStatus = BralixStreamStatus{.running = true, .rtspUrl = QStringLiteral("rtsp://a")}}));
    EXPECT_EQ(liveness->calls, QStringList({"markLive:127.0.0.2"}));
    EXPECT_TRUE(state().isStreaming);
    EXPECT_EQ(state().bralixRtspUrl, "rtsp://a");

    liveness->calls.clear();
    // The report that streaming ended is handled like a stop: a new generation is opened and left
    // incomplete, and the address goes.
    bralix->syncSelectedDevice(device.copyWith({.isStreaming = false}));
    EXPECT_EQ(liveness->calls, QStringList({"beginStart:127.0.0.2"}));
    EXPECT_FALSE(state().isStreaming);
    EXPECT_FALSE(state().bralixRtspUrl);

    // Streaming again, so that the camera vanishes while its stream is running.
    bralix->syncSelectedDevice(device.copyWith({.isStreaming = true}));
    ASSERT_TRUE(state().isStreaming);
    const int generationBefore = preview->streamController().operationGeneration();
    liveness->calls.clear();
    dropBralixEntry(kBralixIp);
    // Guards the call to last(), which needs a list with at least one entry.
    ASSERT_FALSE(liveness->calls.isEmpty());
    // Just the last entry is compared, because the failing selection may cause other calls before
    // it.
    EXPECT_EQ(liveness->calls.last(), "beginStart:127.0.0.2");
    // The vanished camera makes operations still under way outdated. The size of the step is left
    // open.
    EXPECT_GT(preview->streamController().operationGeneration(), generationBefore);
    EXPECT_FALSE(state().isStreaming);
    EXPECT_FALSE(state().bralixRtspUrl);
    ASSERT_TRUE(state().target) << "the target stays";
}

// --- fatal stream errors and frame rates ---------------------------------------------------------

TEST_F(PreviewStreamControlTest, AFatalErrorOfTheRunningStreamStopsThePreviewWithItsCode) {
    // One positive and one negative code show that the number reaches the message as it is: 7
    // gives "Streaming stopped with camera error code 7."
    for (const int code : {7, -999}) {
        SCOPED_TRACE(code);
        PreviewStreamControlFixture t;
        t.targets->push(localPreviewTarget(kUsb0));
        ASSERT_EQ(textOf(t.start()), "succeeded:Streaming started");
        t.frames->setFrame(kUsb0, LocalCameraImageFormat::rgba, QByteArray(16, 'x'), 2, 2);
        t.liveness->calls.clear();

        // Awaits the whole handling, including the stop it sends to the coordinator with the
        // reason workerFatalError.
        await(t.preview->handleLocalPreviewStreamError(kUsb0, code));
        EXPECT_FALSE(t.state().isStreaming);
        EXPECT_FALSE(t.state().isLoading);
        EXPECT_EQ(t.state().errorMessage,
                  QStringLiteral("Streaming stopped with camera error code %1.").arg(code));
        EXPECT_EQ(t.coordinator->calls,
                  QStringList({"start:/dev/video0", "stop:/dev/video0:workerFatalError"}));
        // The first beginStart takes the liveness away when the error arrives, and
        // isCurrentInvalidation asks whether that ticket still stands. The second beginStart is
        // the one a stop makes. Since the reads are listed too, a change in their order shows
        // here.
        EXPECT_EQ(t.liveness->calls,
                  QStringList({"beginStart:/dev/video0", "isCurrentInvalidation:/dev/video0",
                               "beginStart:/dev/video0", "isLiveFor:/dev/video0"}));
        // The last software frame goes as well, so no still picture of the failed stream remains.
        EXPECT_FALSE(t.frames->state().contains(kUsb0));
    }
}

TEST_F(PreviewStreamControlTest, AUserStopQueuedBeforeTheErrorsSectionLeavesNoMessage) {
    targets->push(localPreviewTarget(kUsb0));
    ASSERT_EQ(textOf(start()), "succeeded:Streaming started");
    // Both operations are launched before either is awaited. The user's stop is first in line, so
    // the error's section finds a preview that has already been stopped.
    auto userStop = preview->stopStreaming();
    auto error = preview->handleLocalPreviewStreamError(kUsb0, 7);
    EXPECT_FALSE(preview->isCurrentTargetStreaming()) << "not live from the moment the error arrives";
    EXPECT_EQ(textOf(await(std::move(userStop))), "succeeded:Streaming stopped");
    // Awaited before the message is checked; otherwise the check could pass simply because the
    // error had not been handled yet.
    await(std::move(error));
    EXPECT_FALSE(state().isStreaming);
    EXPECT_FALSE(state().errorMessage);
    // A single stop, with the user's reason: the error neither stops the camera a second time nor
    // reports a fault for a stream the user had ended.
    EXPECT_EQ(coordinator->calls, QStringList({"start:/dev/video0", "stop:/dev/video0:userRequested"}));
}

TEST_F(PreviewStreamControlTest, AnErrorForAnotherDeviceOrAnIdlePreviewOnlyClearsThatDevicesFrame) {
    targets->push(localPreviewTarget(kUsb0));
    ASSERT_EQ(textOf(start()), "succeeded:Streaming started");
    frames->setFrame(kUsb0, LocalCameraImageFormat::rgba, QByteArray(16, 'x'), 2, 2);
    // Both devices get a frame, so the test can tell removing one from emptying the whole store.
    frames->setFrame(kUsb2, LocalCameraImageFormat::rgba, QByteArray(16, 'y'), 2, 2);
    const CameraPreviewState before = state();
    liveness->calls.clear();

    // The preview plays another device, so state and liveness stay as they were, and just the
    // frame of the device named in the error is dropped.
    await(preview->handleLocalPreviewStreamError(kUsb2, 7));
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(liveness->calls.isEmpty());
    EXPECT_FALSE(frames->state().contains(kUsb2));
    EXPECT_TRUE(frames->state().contains(kUsb0));
    EXPECT_EQ(coordinator->calls, QStringList({"start:/dev/video0"}));
}

TEST_F(PreviewStreamControlTest, FrameRatesCountOnlyForTheRunningStreamsTexturePath) {
    targets->push(localPreviewTarget(kUsb0));
    // A rate counts when its path equals the state's texture path. Before the start that path is
    // empty, so nothing matches.
    preview->setLocalPreviewFps(kUsb0, 30);
    EXPECT_FALSE(state().latestFps) << "before the start wrote the texture path";

    ASSERT_EQ(textOf(start()), "succeeded:Streaming started");
    preview->setLocalPreviewFps(kUsb0, 29.94);
    // The value is stored as reported, without rounding to 30.
    EXPECT_EQ(state().latestFps, 29.94);
    preview->setLocalPreviewFps(kUsb2, 12);
    EXPECT_EQ(state().latestFps, 29.94) << "another path's rate is dropped";

    ASSERT_EQ(textOf(stop()), "succeeded:Streaming stopped");
    EXPECT_FALSE(state().latestFps);
    // A rate that arrives late, after the stop: the stop removed the texture path along with the
    // rate, so it no longer matches.
    preview->setLocalPreviewFps(kUsb0, 30);
    EXPECT_FALSE(state().latestFps);
}

// --- selection handoff ---------------------------------------------------------------------------

TEST_F(PreviewStreamControlTest, TheSelectionHandoffStopsOnlyTheLocalPreviewOfTheCameraBeingReplaced) {
    // The flags streaming and held describe the preview before the handoff, and replacedPath is
    // the camera about to be replaced. coordinatorAfterStart lists the calls expected after the
    // initial start.
    struct Case {
        const char* name;
        bool streaming;
        bool held;
        QString replacedPath;
        std::optional<QString> error;
        QStringList coordinatorAfterStart;
    };
    // The preview's target is /dev/video0 throughout. Replacing that camera stops its stream, or
    // does nothing if it is idle; a held preview or a stream of a camera other than replacedPath
    // refuses the change. In the held case the formatChanged stop comes from the arrangement, not
    // from the handoff.
    const std::vector<Case> cases{
        {"streaming camera", true, false, kUsb0, std::nullopt, {"stop:/dev/video0:targetChanged"}},
        {"idle camera", false, false, kUsb0, std::nullopt, {}},
        {"held preview",
         true,
         true,
         kUsb0,
         "Bad state: Cannot change the selected camera while the preview is busy.",
         {"stop:/dev/video0:formatChanged"}},
        {"another camera streams",
         true,
         false,
         kUsb2,
         "Bad state: Cannot stop the selected local camera because the preview target changed.",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewStreamControlFixture t;
        // The handoff is given nothing but the container, so it finds the preview through this
        // provider, which must lead to the fixture's instance.
        t.container.overrideWith(cameraPreviewNotifierProvider, t.preview);
        t.targets->push(localPreviewTarget(kUsb0));
        if (c.streaming) {
            ASSERT_TRUE(isSucceeded(t.start()));
        }
        // Holding needs a running stream, so held is set together with streaming.
        if (c.held) {
            ASSERT_TRUE(isSucceeded(t.stop(true, Reason::formatChanged)));
        }
        t.container.read(cameraPreviewNotifierProvider);
        PreviewMainCameraSelectionHandoff handoff(t.container);
        const CameraPreviewState before = t.state();
        std::optional<QString> error;
        try {
            // The handoff takes the ownership of a running section, so it is called inside one.
            // The lambda may capture by reference because the await finishes within this
            // statement.
            await(t.guard->runExclusive([&](const MainCameraLifecycleOwnership& o) {
                return handoff.stopActivePreviewBeforeSelectionChange(
                    CameraType::local, std::nullopt, c.replacedPath, o, Reason::targetChanged);
            }));
        } catch (const AppError& e) {
            // Keeps the text for the comparison with the case. An exception of another type is not
            // caught here and fails the test.
            error = e.toText();
        }
        EXPECT_EQ(error, c.error);
        QStringList expectedCalls;
        // For the streaming camera this adds up to start:/dev/video0 and
        // stop:/dev/video0:targetChanged; for the idle one the list stays empty.
        if (c.streaming) expectedCalls << "start:/dev/video0";
        expectedCalls << c.coordinatorAfterStart;
        EXPECT_EQ(t.coordinator->calls, expectedCalls);
        if (c.error) {
            EXPECT_EQ(t.state(), before) << "a refused change leaves the preview untouched";
        }
        // After an accepted change the preview must not be streaming. After a refused one it may
        // be, as when another camera streams.
        EXPECT_FALSE(t.state().isStreaming && !c.error);
    }
}

// --- state record --------------------------------------------------------------------------------

TEST(CameraPreviewStateTest, ClearFlagsWinOverGivenValuesAndOmittedFieldsAreKept) {
    // The optional fields are filled first, so that an empty one afterwards can only have been
    // cleared.
    CameraPreviewState s;
    s.target = localPreviewTarget(kUsb0);
    s.errorMessage = QStringLiteral("e");
    s.localTextureDevicePath = kUsb0;
    s.bralixRtspUrl = QStringLiteral("rtsp://x");
    s.latestFps = 30;
    s.bralixPlayerGeneration = 3;

    // A field that is left out means "keep", so an empty argument yields an equal state. This is
    // also why removing a value needs a flag of its own.
    EXPECT_EQ(s.copyWith({}), s);
    // Gives four fields a new value and sets their clear flags at the same time; the flag wins, so
    // "new" never appears as the error message.
    const CameraPreviewState cleared = s.copyWith({.errorMessage = QStringLiteral("new"),
                                                   .localTextureDevicePath = kUsb2,
                                                   .bralixRtspUrl = QStringLiteral("rtsp://y"),
                                                   .latestFps = 10,
                                                   .clearErrorMessage = true,
                                                   .clearLocalTextureDevicePath = true,
                                                   .clearBralixRtspUrl = true,
                                                   .clearLatestFps = true});
    EXPECT_FALSE(cleared.errorMessage);
    EXPECT_FALSE(cleared.localTextureDevicePath);
    EXPECT_FALSE(cleared.bralixRtspUrl);
    EXPECT_FALSE(cleared.latestFps);
    EXPECT_EQ(cleared.target, s.target);
    // Neither given nor flagged, so the 3 from above is carried over, as the target is.
    EXPECT_EQ(cleared.bralixPlayerGeneration, 3);
}

}  // namespace
}  // namespace zv::test
