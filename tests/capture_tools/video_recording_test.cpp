// The recording notifier, its use cases and the recording sink over fakes of the recording
// plug-in and the stream engine.
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "features/capture_tools/domain/exceptions/capture_tools_exceptions.h"
#include "features/capture_tools/presentation/widgets/capture_tool_feedback_listener.h"
#include "recording_rig.h"
#include "support/log_capture.h"

namespace zv::test {
namespace {

using std::chrono::microseconds;
using std::chrono::seconds;

// Streams, sink queries and frames are all addressed by this key, so a lookup such as
// preferDma.at(kRecordedKey) is about the stream the recording was started on.
const LocalCameraStreamKey kRecordedKey = LocalCameraStreamKey::main(kRigCamera);

// One rig serves each test that follows a single recording. Tests that loop over whole recordings
// build a local RecordingRig per case instead, so that heard events, stop counts and state do not
// carry over from one case to the next.
class VideoRecordingTest : public ::testing::Test {
protected:
    // The output file is created in this folder. A fatal failure here makes gtest skip the test
    // body, so a missing folder is not mistaken for a recording error.
    void SetUp() override { ASSERT_TRUE(rig.folder.isValid()); }

    // Starts through the notifier, as a press of the button would. A refused start is reported as
    // an event and not thrown, so the assertion prints the last event heard. The ASSERT leaves
    // only this helper: the calling test is marked as failed but runs on.
    void startRecording() {
        await(rig.notifier->startRecording());
        ASSERT_TRUE(rig.recording()) << (rig.heard.empty() ? "" : rig.heard.back()->text.toStdString());
    }
    // Hands one regular frame straight to the sink, standing in for the stream engine. What
    // onFrame raises comes out of await, which lets a caller catch a refused frame.
    void frame() { await(rig.sink->onFrame(rig.frames.regular(kRecordedKey))); }

    RecordingRig rig;
};

// Follows one recording from start to stop with a clock the test moves by hand, so that lengths of
// many hours can be checked without waiting for them.
TEST_F(VideoRecordingTest, TheClockShowsTheRecordingsLengthAndTheStopHandsItOn) {
    rig.stream(false);
    startRecording();
    // Read only before the clock moves. The path is taken over into its own QFileInfo below,
    // because it is compared again after the stop, when the state has changed.
    const VideoRecordingState& started = *rig.notifier->state().value;
    EXPECT_EQ(started.formattedDuration(), "00:00:00");
    EXPECT_EQ(started.recordingStreamKey, kRecordedKey);
    EXPECT_EQ(started.recording.fps, 30);
    const QFileInfo path(*started.recording.outputPath);
    EXPECT_EQ(path.absolutePath(), rig.folder.path());
    EXPECT_TRUE(path.fileName().startsWith("video_") && path.fileName().endsWith(".avi"))
        << path.fileName().toStdString();
    // The codec reaches the plug-in as a number: 0 for FFV1 here, 1 for h264 in the sink's own
    // test further down.
    EXPECT_EQ(rig.platform->codecs, (std::vector<int>{0, 0}))
        << "the stored FFV1 at load, then again at the start";

    // totalSeconds counts from the start of the recording, not from the previous step.
    struct Step {
        qint64 totalSeconds;
        const char* shown;
    };
    // 3725 s is 1 h (3600) + 2 min (120) + 5 s. 90000 s is exactly 25 h and shows that the hours
    // run on past 24 instead of wrapping to a new day.
    for (const Step& step : {Step{1, "00:00:01"}, Step{3725, "01:02:05"}, Step{90000, "25:00:00"}}) {
        // Only the difference to the wanted total is added: going from 1 s to 3725 s advances the
        // clock by 3725000 - 1000 = 3724000 ms.
        rig.clock.advance(step.totalSeconds * 1000 - rig.clock.elapsedMs());
        EXPECT_TRUE(waitUntil([&] { return rig.notifier->state().value->formattedDuration() == step.shown; }))
            << step.shown << " but " << rig.notifier->state().value->formattedDuration().toStdString();
    }

    // A stop by the user clears the recording flag and the stream key, but keeps the length and
    // the path of the last file on show.
    await(rig.notifier->stopRecording());
    ASSERT_EQ(rig.platform->stops.size(), 1u);
    EXPECT_EQ(rig.platform->stops[0], microseconds(seconds(90000)))
        << "the stopwatch's length goes to the plug-in";
    ASSERT_EQ(rig.heard.size(), 1u);
    EXPECT_EQ(rig.heard[0]->kind, CaptureToolEvent::Kind::recordingSaved);
    EXPECT_EQ(rig.heard[0]->text, path.filePath());
    const VideoRecordingState& stopped = *rig.notifier->state().value;
    EXPECT_FALSE(stopped.recording.isRecording);
    EXPECT_EQ(stopped.formattedDuration(), "25:00:00");
    EXPECT_EQ(stopped.recording.outputPath, path.filePath()) << "the last file stays named";
    EXPECT_FALSE(stopped.recordingStreamKey);
    // A clock that still ran would now show 25:00:05. Waiting for a condition cannot prove that
    // nothing changes, so the test lets the event loop run for a moment and then reads the text
    // once.
    rig.clock.advance(5000);
    settle(30);
    EXPECT_EQ(rig.notifier->state().value->formattedDuration(), "25:00:00") << "the clock stopped";
}

// The target is checked before anything is changed: a bad frame rate, a bad size or no target at
// all must leave both the plug-in and the frame mode alone. Otherwise a start that could not work
// would still restart the stream.
TEST_F(VideoRecordingTest, ATargetTheRecordingCannotUseFailsBeforeThePluginIsAsked) {
    struct Case {
        std::optional<CaptureTarget> target;
        QString heard;
    };
    // The last three arguments of rigTarget are width, height and frame rate, so the first case
    // has a rate of 0 and the second a width of 0. Without a target the message stands alone, with
    // no "Failed to start" in front.
    const std::vector<Case> cases{
        {rigTarget(kRigCamera, 160, 120, 0), "Failed to start video recording: Invalid video framerate: 0"},
        {rigTarget(kRigCamera, 0, 720, 30),
         "Failed to start video recording: Invalid video dimensions: 0x720"},
        {std::nullopt, "No local preview stream is active"},
    };
    rig.stream(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heard.toStdString());
        rig.target->set(c.target);
        // The rig is shared by the cases, so the previous report has to go before the exact
        // comparison.
        rig.heard.clear();
        await(rig.notifier->startRecording());
        EXPECT_EQ(rig.heardTexts(), std::vector<QString>{c.heard});
        EXPECT_FALSE(rig.recording());
    }
    // Checked once after the loop because the counters add up over all three cases.
    EXPECT_EQ(rig.platform->starts, 0);
    EXPECT_TRUE(rig.orchestrator->asked.empty()) << "the frame mode was not touched";
}

// The stream is switched to regular frames before the plug-in is asked to start, so a refusal has
// to undo that switch. If it did not, the preview would stay off DMA with nothing recording.
TEST_F(VideoRecordingTest, APluginThatRefusesTheStartIsReportedOnceAndTheFrameModeComesBackAtOnce) {
    rig.platform->startAnswer = ClipwrightError::generalError;
    rig.stream(true);
    LogCapture log;
    await(rig.notifier->startRecording());
    EXPECT_EQ(rig.heardTexts(), std::vector<QString>{"Failed to start video recording: General error"});
    const auto logged = log.withMessage("Video recording did not start");
    ASSERT_EQ(logged.size(), 1u) << "one line in the log for the refused start";
    EXPECT_EQ(logged[0].level, LogLevel::error);
    EXPECT_EQ(logged[0].error, std::optional<QString>("Failed to start video recording: General error"));
    // false is the switch to regular frames for the recording, true the way back after the
    // refusal.
    EXPECT_EQ(rig.orchestrator->asked, (std::vector<bool>{false, true}));
    EXPECT_TRUE(rig.orchestrator->preferDma.at(kRecordedKey));
    EXPECT_FALSE(rig.recording());
    EXPECT_FALSE(rig.sink->isRecording(kRecordedKey));

    // The stream is still there and a second try can record.
    rig.platform->startAnswer = ClipwrightError::success;
    startRecording();
}

// The plug-in is given regular frames only, so a stream that prefers DMA must change its mode for
// the length of the recording. That change restarts the stream, and the sink must not take the
// restart for the stream's end.
TEST_F(VideoRecordingTest, ADmaStreamRunsOnRegularFramesWhileRecordingAndOnDmaAgainAfterTheUserStops) {
    rig.stream(true);
    startRecording();
    EXPECT_FALSE(rig.orchestrator->preferDma.at(kRecordedKey));
    EXPECT_TRUE(rig.sink->isRecording(kRecordedKey)) << "the restart for the frame mode keeps the recording";

    // Four packets go in: regular, DMA, statistics, regular. Only the first and the last may be
    // recorded, and the other two are passed over without an error.
    frame();
    await(rig.sink->onFrame(rig.frames.dma(kRecordedKey)));
    await(rig.sink->onFrame(LocalCameraFrameStatsPacket(kRecordedKey, 30.0)));
    frame();
    ASSERT_EQ(rig.platform->frames.size(), 2u) << "only regular frames reach the plug-in";
    EXPECT_EQ(rig.platform->frames[0], rig.frames.pixels);

    await(rig.notifier->stopRecording());
    EXPECT_TRUE(rig.orchestrator->preferDma.at(kRecordedKey));
    ASSERT_EQ(rig.heard.size(), 1u);
    EXPECT_EQ(rig.heard[0]->kind, CaptureToolEvent::Kind::recordingSaved);
    // The sink still receives frames after the stop, as the preview goes on. The count must stay
    // at 2.
    frame();
    EXPECT_EQ(rig.platform->frames.size(), 2u) << "nothing records any more";
}

// Nobody pressed stop here, so a file that is finished properly makes no event. The state goes all
// the way back to idle, path included, unlike after a stop by the user, where the last file stays
// named.
TEST_F(VideoRecordingTest, TheEndOfTheStreamFinishesTheFileWithoutAnyReport) {
    struct Case {
        const char* what;
        bool streamStops;  // else only the capture target moves to another camera
    };
    for (const Case& c : {Case{"preview stopped", true}, Case{"target changed", false}}) {
        SCOPED_TRACE(c.what);
        RecordingRig r;
        r.stream(true);
        await(r.notifier->startRecording());
        ASSERT_TRUE(r.recording());
        // Taken after the start, which has already asked for regular frames once. What is compared
        // at the end is therefore only what the end of the recording asked for: nothing more for a
        // stopped stream, one more request for a stream that still runs.
        const std::size_t askedBefore = r.orchestrator->asked.size();
        if (c.streamStops) {
            await(r.orchestrator->stop(kRecordedKey));
            r.target->set(std::nullopt);
        } else {
            r.target->set(rigTarget(QStringLiteral("/dev/video2")));
        }
        ASSERT_TRUE(waitUntil([&] { return r.notifier->state().value && !r.recording(); }));
        // The condition above is met at the first sign of the end. The extra wait gives a second
        // stop or a late report time to show up in the exact counts below.
        settle(20);
        EXPECT_EQ(r.platform->stops.size(), 1u) << "the file was finished once";
        EXPECT_FALSE(r.sink->isRecording(kRecordedKey));
        EXPECT_EQ(r.notifier->state().value->recording, VideoRecordingEntity::idle());
        EXPECT_FALSE(r.notifier->state().value->recordingStreamKey);
        EXPECT_TRUE(r.heard.empty()) << r.heard.front()->text.toStdString();
        // The frame mode goes back for a stream that still runs, not for one that ended.
        EXPECT_EQ(r.orchestrator->asked.size(), askedBefore + (c.streamStops ? 0 : 1));
    }
}

// An answer of -4 costs one frame and the recording goes on, while -3, used in later tests, ends
// it. The lost frames are counted and turn the later stop into a failure, although the plug-in
// itself finishes the file without an error.
TEST_F(VideoRecordingTest, FramesThePluginFindsMalformedTurnTheStopIntoAFailureThatKeepsTheFile) {
    // One answer per frame, in order: the first and fourth are accepted, the second and third
    // refused, which gives the "2 frames" in the report.
    rig.platform->frameAnswers = {0, -4, -4, 0};
    rig.stream(false);
    startRecording();
    int refused = 0;
    for (int i = 0; i < 4; ++i) {
        try {
            frame();
        } catch (const CaptureToolException& e) {
            ++refused;
            EXPECT_EQ(e.message(), "Failed to add frame to recording.");
            EXPECT_EQ(e.code(), -4);
        }
    }
    EXPECT_EQ(refused, 2) << "each refusal is still raised to the stream engine";
    EXPECT_TRUE(rig.recording()) << "a malformed frame is left out, the recording goes on";

    await(rig.notifier->stopRecording());
    EXPECT_EQ(rig.platform->stops.size(), 1u);
    EXPECT_EQ(rig.heardTexts(),
              std::vector<QString>{
                  "Failed to stop video recording: 2 frames could not be added to the recording."});
    ASSERT_TRUE(rig.notifier->state().value);
    EXPECT_FALSE(rig.recording());
    EXPECT_TRUE(rig.notifier->state().value->recording.outputPath) << "the file is kept";
}

// The counterpart of the silent end above: when the plug-in cannot finish the file, the user has
// to hear of it even though no stop was pressed.
TEST_F(VideoRecordingTest, AFinishThatFailsReachesTheUser) {
    struct Case {
        const char* what;
        // Brings the recording to its end without a call to the notifier.
        std::function<void(RecordingRig&)> end;
    };
    const std::vector<Case> cases{
        {"target changed", [](RecordingRig& r) { r.target->set(rigTarget(QStringLiteral("/dev/video2"))); }},
        {"stream ended",
         [](RecordingRig& r) {
             await(r.orchestrator->stop(kRecordedKey));
             r.target->set(std::nullopt);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingRig r;
        // The answer holds the result, the file's length and a reason. With no reason given, the
        // report falls back on the text of the error code, "General error".
        r.platform->stopAnswer = {ClipwrightError::generalError, std::nullopt, std::nullopt};
        r.stream(false);
        await(r.notifier->startRecording());
        ASSERT_TRUE(r.recording());
        c.end(r);
        // The end runs on its own and there is no task to await, so the report is polled for.
        ASSERT_TRUE(waitUntil([&] { return !r.heard.empty(); }));
        settle(20);
        EXPECT_EQ(r.heardTexts(), std::vector<QString>{"Failed to stop video recording: General error. "
                                                       "Nothing was recorded, so no file was kept."});
        EXPECT_EQ(r.heard[0]->kind, CaptureToolEvent::Kind::recordingFailed);
        ASSERT_TRUE(r.notifier->state().value);
        EXPECT_FALSE(r.recording());
    }
}

// The plug-in lets go of a recording whose stop fails: the button goes back to idle with the
// plug-in's reason, and says whether anything was kept.
TEST_F(VideoRecordingTest, AUserStopThatFailsEndsTheRecordingWithThePluginsReason) {
    // This time the plug-in gives a reason, and that text takes the place of "General error" in
    // the report.
    rig.platform->stopAnswer = {ClipwrightError::generalError, std::nullopt,
                                QStringLiteral("Cannot write video.avi: No space left on device")};
    rig.stream(false);
    startRecording();
    // Something was written before the disk filled.
    QFile written(*rig.notifier->state().value->recording.outputPath);
    // These four bytes decide the last sentence of the report: with content in the file it says
    // that the recording is kept, without any it says that no file was kept.
    ASSERT_TRUE(written.open(QIODevice::WriteOnly) && written.write("RIFF") == 4);
    written.close();
    rig.clock.advance(2000);
    await(rig.notifier->stopRecording());
    EXPECT_EQ(rig.heardTexts(),
              std::vector<QString>{"Failed to stop video recording: Cannot write video.avi: No space left on "
                                   "device. What was recorded until then is kept."});
    EXPECT_FALSE(rig.recording()) << "nothing records, so the button must not stay stuck";
    // The plug-in's answer carries no length, so the 2000 ms of the stopwatch stay on show.
    EXPECT_EQ(rig.notifier->state().value->formattedDuration(), "00:00:02");
    EXPECT_FALSE(rig.notifier->state().value->recordingStreamKey);
    await(rig.notifier->stopRecording());
    EXPECT_EQ(rig.heard.size(), 1u) << "a second press has nothing to stop";
}

// The first frame the plug-in cannot record (its file could not be written) ends the recording
// there and then: one report with the reason, the button idle again, the stream back in its frame
// mode, and one line in the developer log however many frames follow.
TEST_F(VideoRecordingTest, AFrameThePluginCannotRecordEndsTheRecordingAtOnce) {
    struct Case {
        const char* name;
        // Decides only how the report ends. The plug-in's answers are the same in both cases.
        bool written;  // frames had reached the file
        QString heard;
    };
    const std::vector<Case> cases{
        {"frames written before", true,
         "Failed to stop video recording: Cannot write video.avi: No space left on device. What was "
         "recorded until then is kept."},
        {"nothing written", false,
         "Failed to stop video recording: Cannot write video.avi: No space left on device. Nothing was "
         "recorded, so no file was kept."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRig r;
        LogCapture log;
        // The first frame is accepted and the second ends the recording. The last two answers stay
        // unused, because the sink no longer passes frames on: the plug-in sees 2 of the 4 frames
        // sent.
        r.platform->frameAnswers = {0, -3, -3, -3};
        r.platform->stopAnswer = {ClipwrightError::generalError, std::nullopt,
                                  QStringLiteral("Cannot write video.avi: No space left on device")};
        r.stream(true);
        await(r.notifier->startRecording());
        ASSERT_TRUE(r.recording());
        if (c.written) {
            // The file object lives only in this block, so the bytes are written out and the file
            // is closed before the recording ends and its content matters.
            QFile file(*r.notifier->state().value->recording.outputPath);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("RIFF") == 4);
        }
        for (int i = 0; i < 4; ++i) {
            // Unlike a malformed frame, this failure is not raised to the caller. The sink ends
            // the recording and reports it itself, and an exception as well would tell of the same
            // failure twice.
            EXPECT_NO_THROW(await(r.sink->onFrame(r.frames.regular(kRecordedKey))))
                << "the stream engine hears no failure to log, frame " << i;
        }
        ASSERT_TRUE(waitUntil([&] { return !r.heard.empty(); }));
        EXPECT_EQ(r.heardTexts(), std::vector<QString>{c.heard});
        EXPECT_FALSE(r.recording());
        EXPECT_FALSE(r.sink->isRecording(kRecordedKey));
        EXPECT_EQ(r.platform->frames.size(), 2u) << "no frame goes to the plug-in after the refused one";
        EXPECT_EQ(r.platform->stops.size(), 1u) << "the file was finished once";
        EXPECT_TRUE(r.orchestrator->preferDma.at(kRecordedKey)) << "the stream goes on in its own frame mode";
        EXPECT_EQ(log.withMessage("Video recording ended early: a frame could not be recorded").size(), 1u);

        // The button is idle: the next press records again.
        r.platform->frameAnswers.clear();
        r.platform->stopAnswer = {ClipwrightError::success, std::nullopt, std::nullopt};
        await(r.notifier->startRecording());
        EXPECT_TRUE(r.recording());
    }
}

// A stop pressed while the recording is ending by itself waits for that end and hears it: one
// report, not a second one saying nothing records.
TEST_F(VideoRecordingTest, AStopPressedWhileTheRecordingEndsByItselfHearsThatEndOnce) {
    rig.platform->frameAnswers = {-3};
    rig.platform->stopAnswer = {ClipwrightError::generalError, std::nullopt,
                                QStringLiteral("Cannot write video.avi: No space left on device")};
    // Holds back the plug-in's answer to the stop until the gate is fired, which keeps the
    // recording in its ending phase for as long as the test needs.
    rig.platform->stopGate = std::make_shared<LocalCameraOneShot>();
    rig.stream(false);
    startRecording();
    // The answer of -3 makes the sink end the recording by itself. The call returns while the
    // plug-in is still busy with the file.
    frame();
    ASSERT_EQ(rig.platform->stops.size(), 1u) << "the plug-in is finishing the file";
    EXPECT_TRUE(rig.recording()) << "still shown until the plug-in answers";
    // Kept as a task and not awaited: the gate is still closed, so waiting here would not come to
    // an end. The press must join the end under way and not ask the plug-in for a second stop.
    auto pressed = rig.notifier->stopRecording();
    rig.platform->stopGate->fire();
    // The sink's own report of the end came before the pressed stop heard it.
    ASSERT_TRUE(waitUntil([&] { return rig.notifier->state().value && !rig.recording(); }));
    EXPECT_EQ(rig.heardTexts(),
              std::vector<QString>{"Failed to stop video recording: Cannot write video.avi: No space left on "
                                   "device. Nothing was recorded, so no file was kept."});
    EXPECT_EQ(rig.platform->stops.size(), 1u);
}

// The close waits for every file the plug-in is still finishing, whether its stream ended or the
// user stopped it, and ends once the plug-in answered.
TEST_F(VideoRecordingTest, TheCloseWaitsForEveryFileThePluginIsStillFinishing) {
    for (const bool streamEnds : {true, false}) {
        SCOPED_TRACE(streamEnds ? "its stream ended" : "the user stopped it");
        RecordingRig r;
        r.platform->stopGate = std::make_shared<LocalCameraOneShot>();
        r.stream(false);
        EXPECT_TRUE(r.sink->filesFinished().isReady()) << "nothing is being finished yet";
        await(r.notifier->startRecording());
        // Filled only when the user stops. The task is kept because it stays pending until the
        // gate opens.
        std::optional<QCoro::Task<>> pressed;
        if (streamEnds) {
            // Returns although the plug-in has not answered yet, so the stream's end is not held
            // up by the file. That is why the close needs filesFinished to wait for it.
            await(r.orchestrator->stop(kRecordedKey));
        } else {
            pressed.emplace(r.notifier->stopRecording());
        }
        // The wait below means something only once the plug-in has been asked to finish. Before
        // that, filesFinished is ready at once, as checked above.
        ASSERT_TRUE(waitUntil([&] { return r.platform->stops.size() == 1; }));
        auto finished = r.sink->filesFinished();
        settle(20);
        EXPECT_FALSE(finished.isReady()) << "the plug-in has not answered";
        r.platform->stopGate->fire();
        EXPECT_TRUE(waitUntil([&] { return finished.isReady(); }));
        EXPECT_FALSE(r.sink->isFinishingAFile());
        // Awaited only after the gate has opened, since the stop cannot end before the plug-in
        // answers.
        if (pressed) await(std::move(*pressed));
    }
}

// Calls the sink directly, without the notifier that turns failures into messages, so the
// exception types and codes themselves can be checked.
TEST_F(VideoRecordingTest, TheSinkRefusesWhatItCannotRecord) {
    RecordingStartRequest request{rig.folder.filePath("a.avi"), 160, 120, 1, 30, VideoEncodeType::h264};
    // The inner catch checks the text and throws again, so that EXPECT_THROW can still check the
    // type.
    EXPECT_THROW(
        {
            try {
                await(rig.sink->startRecording(request, kRecordedKey));
            } catch (const CaptureToolStreamInactiveException& e) {
                EXPECT_EQ(e.message(), "No local preview stream is active.");
                throw;
            }
        },
        CaptureToolStreamInactiveException);
    // The same request is accepted once the stream runs, which shows that only the missing stream
    // stood in its way. A second start for the same key is then refused as busy.
    rig.orchestrator->run(kRecordedKey, false);
    const RecordingSession session = await(rig.sink->startRecording(request, kRecordedKey));
    EXPECT_EQ(session.videoEncodeType, VideoEncodeType::h264);
    EXPECT_EQ(rig.platform->codecs.back(), 1);
    EXPECT_THROW(await(rig.sink->startRecording(request, kRecordedKey)), CaptureToolBusyException);

    // A codec the plug-in refuses fails the start before the plug-in records.
    const LocalCameraStreamKey other = LocalCameraStreamKey::main(QStringLiteral("/dev/video2"));
    // A second camera is used because the first is still recording and would be refused as busy
    // before its codec mattered.
    rig.orchestrator->run(other, false);
    rig.platform->codecAnswer = -4;
    // The recording on the first camera has already been counted, so the number of starts is
    // compared with its value before this attempt.
    const int startsBefore = rig.platform->starts;
    try {
        await(rig.sink->startRecording(request, other));
        ADD_FAILURE() << "started";
    } catch (const CaptureToolException& e) {
        EXPECT_EQ(e.message(), "Failed to set video encoding preference.");
        EXPECT_EQ(e.code(), -4);
    }
    EXPECT_EQ(rig.platform->starts, startsBefore);
}

}  // namespace
}  // namespace zv::test

namespace zv::test {
namespace {

// Frames the file lacks are named beside the saved file, in the warning colour, with one line in the
// log: the file is kept, but it is not everything the camera sent.
TEST(VideoRecordingFrameLoss, ASavedRecordingThatLacksFramesNamesThemAndWhy) {
    struct Case {
        // In order: all frames, those the encoder dropped, and those beyond the recording's frame
        // rate. In the third case 12 + 30 gives the 42 of 600 in the note, and each cause then
        // names its own share.
        ClipwrightFrameCounts counts;
        QString note;
    };
    const std::vector<Case> cases{
        {{600, 12, 0}, "12 of 600 frames could not be recorded: the encoder could not keep up."},
        {{600, 0, 30},
         "30 of 600 frames could not be recorded: the camera sent more frames than the recording's 30 frames "
         "per second."},
        {{600, 12, 30},
         "42 of 600 frames could not be recorded: the encoder could not keep up (12), and the camera sent "
         "more "
         "frames than the recording's 30 frames per second (30)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note.toStdString());
        RecordingRig r;
        // The plug-in gives the file's length as 20 s while the test's clock is not moved. The
        // state must show 00:00:20, so a length from the plug-in goes before the stopwatch's.
        r.platform->stopAnswer = {ClipwrightError::success, std::chrono::seconds(20), std::nullopt, c.counts};
        r.stream(false);
        await(r.notifier->startRecording());
        ASSERT_TRUE(r.recording());
        // Set up after the start, so that only lines logged by the stop are searched.
        LogCapture log;
        await(r.notifier->stopRecording());
        ASSERT_EQ(r.heard.size(), 1u);
        const CaptureToolEvent& saved = *r.heard[0];
        EXPECT_EQ(saved.kind, CaptureToolEvent::Kind::recordingSaved);
        EXPECT_EQ(saved.note, std::optional<QString>(c.note));
        const QFileInfo file(saved.text);
        EXPECT_EQ(captureToolFeedbackText(saved), "Video recording saved!\n" + file.fileName() +
                                                      "\nSaved to: " + file.absolutePath() + "\n" + c.note);
        const auto logged = log.withPrefix("Video recording saved without some of its frames");
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].level, LogLevel::warning);
        EXPECT_EQ(r.notifier->state().value->formattedDuration(), "00:00:20") << "the file's own length";
    }
}

// A recording whose file or folder was deleted while it ran is not reported as saved: the user hears
// that it was lost and why, in the error colour, and the log has one line of it.
TEST(VideoRecordingLost, ARecordingWhoseFileOrFolderWentIsReportedLost) {
    struct Case {
        const char* what;
        bool wholeFolder;
    };
    for (const Case& c : {Case{"file deleted", false}, Case{"folder deleted", true}}) {
        SCOPED_TRACE(c.what);
        RecordingRig r;
        r.stream(false);
        await(r.notifier->startRecording());
        ASSERT_TRUE(r.recording());
        const QFileInfo file(*r.notifier->state().value->recording.outputPath);
        // The file must be there right after the start. Otherwise deleting it would prove nothing.
        ASSERT_TRUE(file.exists());
        if (c.wholeFolder) {
            ASSERT_TRUE(QDir(file.absolutePath()).removeRecursively());
        } else {
            ASSERT_TRUE(QFile::remove(file.filePath()));
        }
        LogCapture log;
        await(r.notifier->stopRecording());
        // With the folder gone the file is missing too, and the report must name the folder as the
        // wider cause. Only when the folder is still there does it name the file.
        const QString why = c.wholeFolder
                                ? "its folder " + file.absolutePath() + " was deleted while it was recording."
                                : file.fileName() + " was deleted or moved from " + file.absolutePath() +
                                      " while it was recording.";
        EXPECT_EQ(r.heardTexts(), std::vector<QString>{"The recording was lost: " + why});
        ASSERT_EQ(r.heard.size(), 1u);
        EXPECT_TRUE(r.heard[0]->isFailure());
        EXPECT_EQ(captureToolFeedbackText(*r.heard[0]),
                  "Video recording failed!\nThe recording was lost: " + why);
        const auto logged = log.withMessage("Video recording was lost");
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].level, LogLevel::error);
        EXPECT_FALSE(r.recording());
    }
}

}  // namespace
}  // namespace zv::test
