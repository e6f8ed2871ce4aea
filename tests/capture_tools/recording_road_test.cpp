// Recordings of the simulated USB camera while the main window's preview streams it: the real
// plug-in host with the simulated camera SDK and the recording plug-in stand-in, the window's
// composition, the orchestrator and its sink list. The files are read back with ffprobe.
#include <QDir>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include "core/preferences/preference_providers.h"
#include "features/capture_tools/data/services/main_preview_recording_frame_sink.h"
#include "features/capture_tools/di/capture_tools_providers.h"
#include "features/capture_tools/presentation/providers/capture_preferences_notifier.h"
#include "features/capture_tools/presentation/providers/video_recording_notifier.h"
#include "support/capture_road_rig.h"
#include "support/log_capture.h"
#include "support/small_file_system.h"

namespace zv::test {
namespace {

// The first video stream as ffprobe reads it.
QMap<QString, QString> probeRecording(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                   QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=codec_name,width,height,nb_read_frames"), QStringLiteral("-of"),
                   QStringLiteral("default=noprint_wrappers=1"), path});
    QMap<QString, QString> values;
    if (!process.waitForFinished(zv::test::scaledMs(60000)) || process.exitCode() != 0) {
        ADD_FAILURE() << "ffprobe failed: " << process.readAllStandardError().toStdString();
        return values;
    }
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)).trimmed());
    }
    return values;
}

class RecordingRoadTest : public CaptureRoadRig {
protected:
    void start(const char* dmaMode) {
        ASSERT_NO_FATAL_FAILURE(startRoad({.dmaMode = dmaMode,
                                           .scenario = R"({"timing": {"openMs": 1}, "cameras": [
            {"name": "HZC-AR0234-C", "devicePath": "/dev/video0", "interface": "USB",
             "formats": [{"width": 160, "height": 120, "framerate": 30, "format": "YUY2"}]}]})",
                                           .cameras = 1,
                                           .plugins = {"framepost", "stillgrab", "clipwright"}}));
        ASSERT_TRUE(waitUntil([&] { return !recording().state().isLoading(); }));
        ASSERT_EQ(recording().state().value->currentDirectory, media.path());
    }

    VideoRecordingNotifier& recording() { return container.read(videoRecordingProvider); }
    bool isRecording() {
        return recording().state().value && recording().state().value->recording.isRecording;
    }
    // Records the camera's next frames; gives the saved file.
    QString recordFrames(VideoEncodeType codec, int frames) {
        EXPECT_TRUE(await(
            container.read(capturePreferencesProvider).updatePreferences(SavedImageFormat::jpg, codec)));
        heard.clear();
        await(recording().startRecording());
        EXPECT_TRUE(isRecording()) << (heard.empty() ? "" : heard.back()->text.toStdString());
        const std::int64_t atStart = stats().buffersHandedOut;
        EXPECT_TRUE(waitUntil([&] { return stats().buffersHandedOut >= atStart + frames; }, 20000));
        await(recording().stopRecording());
        if (heard.size() != 1u || heard[0]->kind != CaptureToolEvent::Kind::recordingSaved) {
            ADD_FAILURE() << (heard.empty() ? "no event" : heard.back()->text.toStdString());
            return {};
        }
        return heard[0]->text;
    }
};

TEST_F(RecordingRoadTest, EachCodecRecordsTheStreamIntoAnAviFileOfTheMediaFolder) {
    start("regular");
    stream();
    // The rate comes with the first frames, later than the target on a loaded machine.
    ASSERT_TRUE(waitUntil([&] { return container.read(currentCaptureTargetProvider).state()->fps > 0; }))
        << "a recording needs the stream's rate";
    const int fps = container.read(currentCaptureTargetProvider).state()->fps;
    std::int64_t recorded = 0;
    struct Case {
        VideoEncodeType codec;
        const char* codecName;
    };
    for (const Case& c : {Case{VideoEncodeType::ffv1, "ffv1"}, Case{VideoEncodeType::h264, "h264"}}) {
        SCOPED_TRACE(c.codecName);
        const QString saved = recordFrames(c.codec, fps * 2);  // about two seconds
        ASSERT_FALSE(saved.isEmpty());
        const QFileInfo file(saved);
        EXPECT_EQ(file.absolutePath(), media.path());
        EXPECT_TRUE(file.fileName().startsWith("video_") && file.fileName().endsWith(".avi"))
            << file.fileName().toStdString();
        const auto info = probeRecording(saved);
        EXPECT_EQ(info.value("codec_name"), c.codecName);
        EXPECT_EQ(info.value("width"), "160");
        EXPECT_EQ(info.value("height"), "120");
        // How many of the camera's frames reach the file depends on the machine's load; each one
        // that does is written once.
        const int frames = info.value("nb_read_frames").toInt();
        EXPECT_GT(frames, 0);
        recorded += frames;
        EXPECT_LE(recorded, stats().buffersHandedOut) << "no frame is written twice, nor into two files";
        EXPECT_GE(recording().state().value->recording.duration.value_or(std::chrono::microseconds(0)),
                  std::chrono::seconds(1));
        EXPECT_TRUE(preview().state().isStreaming);
    }
    EXPECT_FALSE(container.read(mainPreviewRecordingFrameSinkProvider)
                     .isRecording(container.read(currentCaptureTargetProvider).state()->streamKey));
    ASSERT_TRUE(isSucceeded(await(preview().stopStreaming())));
}

TEST_F(RecordingRoadTest, StoppingThePreviewMidRecordingLeavesAFinishedFileAndNoReport) {
    start("regular");
    stream();
    // A stream's first frame reports a rate of 0 (no interval yet), and a recording needs the
    // stream's rate: wait for one.
    ASSERT_TRUE(waitUntil([&] { return container.read(currentCaptureTargetProvider).state()->fps > 0; }));
    heard.clear();
    await(recording().startRecording());
    ASSERT_TRUE(isRecording()) << (heard.empty() ? "no event" : heard.back()->text.toStdString());
    const QString path = *recording().state().value->recording.outputPath;
    const std::int64_t atStart = stats().buffersHandedOut;
    ASSERT_TRUE(waitUntil([&] { return stats().buffersHandedOut >= atStart + 15; }, 10000))
        << "frames into the recording";
    ASSERT_TRUE(isSucceeded(await(preview().stopStreaming())));
    ASSERT_TRUE(waitUntil([&] { return recording().state().value && !isRecording(); }));
    settle(50);
    EXPECT_TRUE(heard.empty()) << heard.front()->text.toStdString();
    EXPECT_EQ(recording().state().value->recording, VideoRecordingEntity::idle());
    const auto info = probeRecording(path);
    EXPECT_EQ(info.value("codec_name"), "h264") << "the default codec";
    EXPECT_GT(info.value("nb_read_frames").toInt(), 0);
}

TEST_F(RecordingRoadTest, ADmaStreamRecordsRegularFramesAndKeepsStreamingInDmaModeAfterEachRecording) {
    start("dma");
    stream();
    ASSERT_TRUE(waitUntil([&] { return stats().fdsHandedOut >= 3; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return container.read(currentCaptureTargetProvider).state()->fps > 0; }))
        << "a recording needs the stream's rate";
    // Each recording restarts the stream twice (regular frames, then DMA again).
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        heard.clear();
        await(recording().startRecording());
        ASSERT_TRUE(isRecording()) << (heard.empty() ? "" : heard.back()->text.toStdString());
        const std::int64_t buffersAtStart = stats().buffersHandedOut;
        ASSERT_TRUE(waitUntil([&] { return stats().buffersHandedOut >= buffersAtStart + 5; }, 10000))
            << "regular frames while recording";
        await(recording().stopRecording());
        ASSERT_EQ(heard.size(), 1u);
        ASSERT_EQ(heard[0]->kind, CaptureToolEvent::Kind::recordingSaved) << heard[0]->text.toStdString();
        EXPECT_GT(probeRecording(heard[0]->text).value("nb_read_frames").toInt(), 0);

        const std::int64_t fdsAfterStop = stats().fdsHandedOut;
        ASSERT_TRUE(waitUntil([&] { return stats().fdsHandedOut >= fdsAfterStop + 3; }, 10000))
            << "the stream went back to DMA frames";
        // The UI thread busy for a while (the file finished, read back, a loaded machine): the
        // frames it has not taken yet must not keep every SDK buffer, or the next grab fails and
        // ends the stream.
        QThread::msleep(1500);
        const std::int64_t fdsAfterStall = stats().fdsHandedOut;
        ASSERT_TRUE(waitUntil([&] { return stats().fdsHandedOut >= fdsAfterStall + 10; }, 10000))
            << "the DMA stream goes on after the stall";
        EXPECT_TRUE(heard.size() == 1u) << heard.back()->text.toStdString();
        EXPECT_TRUE(preview().state().isStreaming);
        EXPECT_TRUE(container.read(currentCaptureTargetProvider).state().has_value());
    }
    ASSERT_TRUE(isSucceeded(await(preview().stopStreaming())));
    settle(50);
    const ZantrisdkSimFrameStats end = stats();
    EXPECT_EQ(end.liveFds, 0);
    EXPECT_EQ(end.liveBuffers, 0);
}

// The media folder on a small file system that is full, or fills up during the recording: the
// recording ends at once with the system's reason and the button goes back to idle; what was
// written stays a finished file, no empty file is left, and the developer log has one line for the
// recording, not one a frame.
TEST_F(RecordingRoadTest, ARecordingOnAFullFileSystemEndsAtOnceWithTheSystemsReason) {
    start("regular");
    stream();
    ASSERT_TRUE(await(container.read(capturePreferencesProvider)
                          .updatePreferences(SavedImageFormat::jpg, VideoEncodeType::ffv1)));
    struct Case {
        const char* name;
        bool fullAtStart;
        QString heardEnd;
    };
    const std::vector<Case> cases{
        {"full at the start", true, ": No space left on device"},
        {"full during the recording", false,
         ": No space left on device. What was recorded until then is kept."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The header and the first index take 68 KiB of it, a frame of the simulated camera a few.
        SmallFileSystem disk(128 * 1024);
        if (!disk.mounted()) {
            GTEST_SKIP() << disk.why().toStdString();
        }
        if (c.fullAtStart) {
            ASSERT_TRUE(disk.fill());
        }
        container.read(preferenceStoreProvider).setString("media_directory", disk.path());
        recording().syncDirectoryWithCapture();
        ASSERT_EQ(recording().state().value->currentDirectory, disk.path());
        // A restarted stream reports no rate until its second frame; a recording needs one.
        ASSERT_TRUE(waitUntil([&] { return container.read(currentCaptureTargetProvider).state()->fps > 0; }));
        LogCapture log;
        heard.clear();

        await(recording().startRecording());
        if (!c.fullAtStart) {
            ASSERT_TRUE(isRecording()) << (heard.empty() ? "no event" : heard.back()->text.toStdString());
            ASSERT_TRUE(waitUntil([&] { return !isRecording() && !heard.empty(); }, 60000))
                << "the file system filled up";
        }
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0]->kind, CaptureToolEvent::Kind::recordingFailed);
        const QString prefix = c.fullAtStart
                                   ? QStringLiteral("Failed to start video recording: Cannot write video_")
                                   : QStringLiteral("Failed to stop video recording: Cannot write video_");
        EXPECT_TRUE(heard[0]->text.startsWith(prefix) && heard[0]->text.endsWith(c.heardEnd))
            << heard[0]->text.toStdString();
        EXPECT_FALSE(isRecording());
        EXPECT_TRUE(recording().state().value) << "idle, not loading";
        EXPECT_FALSE(container.read(mainPreviewRecordingFrameSinkProvider)
                         .isRecording(container.read(currentCaptureTargetProvider).state()->streamKey));
        EXPECT_TRUE(preview().state().isStreaming) << "the preview goes on";

        const QFileInfoList files = QDir(disk.path()).entryInfoList({QStringLiteral("*.avi")}, QDir::Files);
        if (c.fullAtStart) {
            EXPECT_TRUE(files.isEmpty()) << "no empty file is left";
        } else {
            ASSERT_EQ(files.size(), 1);
            EXPECT_GT(probeRecording(files[0].filePath()).value("nb_read_frames").toInt(), 0);
        }
        EXPECT_TRUE(log.withMessage("Local camera stream sink failed").empty());
        EXPECT_EQ(log.withMessage("Video recording ended early: a frame could not be recorded").size(),
                  c.fullAtStart ? 0u : 1u);
    }
    ASSERT_TRUE(isSucceeded(await(preview().stopStreaming())));
}

}  // namespace
}  // namespace zv::test
