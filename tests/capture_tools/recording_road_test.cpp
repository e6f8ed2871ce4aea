// Recordings of the simulated USB camera while the main window's preview streams it: the real
// plug-in host with the simulated camera SDK and the recording plug-in stand-in, the window's
// composition, the orchestrator and its sink list. The files are read back with ffprobe.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include "app/workspace/workspace_composition.h"
#include "camera_preview/camera_selection_fixture.h"
#include "clipwright/clipwright.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "features/camera_preview/di/camera_preview_providers.h"
#include "features/camera_preview/presentation/providers/camera_preview_notifier.h"
#include "features/capture_tools/data/services/main_preview_recording_frame_sink.h"
#include "features/capture_tools/di/capture_tools_providers.h"
#include "features/capture_tools/presentation/providers/capture_preferences_notifier.h"
#include "features/capture_tools/presentation/providers/capture_tool_event_notifier.h"
#include "features/capture_tools/presentation/providers/video_recording_notifier.h"
#include "frame_stats.h"
#include "framepost/framepost.h"
#include "sim_handle_wait.h"
#include "support/simulated_sdk_host.h"

namespace zv::test {
namespace {

const QString kRoadCamera = QStringLiteral("/dev/video0");

// The first video stream as ffprobe reads it.
QMap<QString, QString> probeRecording(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                   QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=codec_name,width,height,nb_read_frames"), QStringLiteral("-of"),
                   QStringLiteral("default=noprint_wrappers=1"), path});
    QMap<QString, QString> values;
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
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

class RecordingRoadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(media.isValid() && sdkDir.isValid()); }
    void start(const char* dmaMode) {
        qputenv("QZ_CAMERA_DMA_MODE", dmaMode);
        const QString loadError = loadSimulatedSdk(*host, sdkDir, R"({"timing": {"openMs": 1}, "cameras": [
            {"name": "HZC-AR0234-C", "devicePath": "/dev/video0", "interface": "USB",
             "formats": [{"width": 160, "height": 120, "framerate": 30, "format": "YUY2"}]}]})");
        ASSERT_TRUE(loadError.isEmpty()) << loadError.toStdString();
        for (const char* plugin : {"framepost", "stillgrab", "clipwright"}) {
            QString error;
            ASSERT_TRUE(host->loadPlugin(QString::fromLatin1(plugin), &error)) << error.toStdString();
        }
        Framepost::useHost(host.get());
        frameStats = reinterpret_cast<ZantrisdkSimFrameStatsFn>(
            host->resolveSymbol("zantrisdk", "zantrisdk_sim_frame_stats"));
        ASSERT_NE(frameStats, nullptr);

        composeWorkspace(container);
        container.overrideWith(pluginHostProvider, host);
        // This host's channel, whatever an earlier test left as the process-wide platform.
        container.overrideWith<ClipwrightPlatform>(clipwrightPlatformProvider,
                                                   std::make_shared<MethodChannelClipwright>(host.get()));
        auto store = std::make_shared<InMemoryPreferenceStore>();
        store->setString("media_directory", media.path());
        container.overrideWith<PreferenceStore>(preferenceStoreProvider, store);
        container.overrideWith<BackgroundBralixDiscoveryService>(backgroundBralixDiscoveryServiceProvider,
                                                                 std::make_shared<IdleBackgroundDiscovery>());
        auto& options = container.read(crossFeatureCameraOptionsProvider);
        optionsWatch = options.watch();
        ASSERT_TRUE(waitUntil([&] { return options.state().size() == 1; }, 15000)) << options.state().size();
        QObject::connect(&events(), &NotifierBase::changed, [this] { heard.push_back(events().state()); });
        ASSERT_TRUE(waitUntil([&] { return !recording().state().isLoading(); }));
        ASSERT_EQ(recording().state().value->currentDirectory, media.path());
    }
    void TearDown() override {
        qunsetenv("QZ_CAMERA_DMA_MODE");
        optionsWatch = {};
        container.disposeAll();
        EXPECT_TRUE(waitUntilSimulatedSdkHoldsNoHandle(*host)) << "the camera handle outlived the test";
        Framepost::useHost(nullptr);
        host->shutdown();
    }

    CameraPreviewNotifier& preview() { return container.read(cameraPreviewNotifierProvider); }
    VideoRecordingNotifier& recording() { return container.read(videoRecordingProvider); }
    CaptureToolEventNotifier& events() { return container.read(captureToolEventProvider); }
    bool isRecording() {
        return recording().state().value && recording().state().value->recording.isRecording;
    }
    void stream() {
        await(container.read(cameraInformationNotifierProvider).selectCamera(kRoadCamera));
        ASSERT_TRUE(isSucceeded(await(preview().startStreaming())));
        ASSERT_TRUE(
            waitUntil([&] { return container.read(currentCaptureTargetProvider).state().has_value(); }));
    }
    // Records for about two seconds; gives the saved file.
    QString recordTwoSeconds(VideoEncodeType codec) {
        EXPECT_TRUE(await(
            container.read(capturePreferencesProvider).updatePreferences(SavedImageFormat::jpg, codec)));
        heard.clear();
        await(recording().startRecording());
        EXPECT_TRUE(isRecording()) << (heard.empty() ? "" : heard.back()->text.toStdString());
        QTest::qWait(2000);
        await(recording().stopRecording());
        if (heard.size() != 1u || heard[0]->kind != CaptureToolEvent::Kind::recordingSaved) {
            ADD_FAILURE() << (heard.empty() ? "no event" : heard.back()->text.toStdString());
            return {};
        }
        return heard[0]->text;
    }
    ZantrisdkSimFrameStats stats() const {
        ZantrisdkSimFrameStats s{};
        frameStats(&s);
        return s;
    }

    QTemporaryDir media;
    QTemporaryDir sdkDir;
    std::shared_ptr<PluginHost> host = std::make_shared<PluginHost>();
    ProviderContainer container;
    WatchToken optionsWatch;
    ZantrisdkSimFrameStatsFn frameStats = nullptr;
    std::vector<std::shared_ptr<const CaptureToolEvent>> heard;
};

TEST_F(RecordingRoadTest, EachCodecRecordsTheStreamIntoAnAviFileOfTheMediaFolder) {
    start("regular");
    stream();
    // The rate comes with the first frames, later than the target on a loaded machine.
    ASSERT_TRUE(waitUntil([&] { return container.read(currentCaptureTargetProvider).state()->fps > 0; }))
        << "a recording needs the stream's rate";
    const int fps = container.read(currentCaptureTargetProvider).state()->fps;
    struct Case {
        VideoEncodeType codec;
        const char* codecName;
    };
    for (const Case& c : {Case{VideoEncodeType::ffv1, "ffv1"}, Case{VideoEncodeType::h264, "h264"}}) {
        SCOPED_TRACE(c.codecName);
        const QString saved = recordTwoSeconds(c.codec);
        ASSERT_FALSE(saved.isEmpty());
        const QFileInfo file(saved);
        EXPECT_EQ(file.absolutePath(), media.path());
        EXPECT_TRUE(file.fileName().startsWith("video_") && file.fileName().endsWith(".avi"))
            << file.fileName().toStdString();
        const auto info = probeRecording(saved);
        EXPECT_EQ(info.value("codec_name"), c.codecName);
        EXPECT_EQ(info.value("width"), "160");
        EXPECT_EQ(info.value("height"), "120");
        // About fps x 2 frames; the machine's load may hold some back.
        const int frames = info.value("nb_read_frames").toInt();
        EXPECT_GE(frames, fps * 2 / 2) << frames;
        EXPECT_LE(frames, fps * 2 + fps / 2) << frames;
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
    heard.clear();
    await(recording().startRecording());
    ASSERT_TRUE(isRecording());
    const QString path = *recording().state().value->recording.outputPath;
    QTest::qWait(500);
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

}  // namespace
}  // namespace zv::test
