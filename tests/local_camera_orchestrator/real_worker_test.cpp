// The orchestrator over real stream workers, the simulated SDK and the real video output plug-in,
// whose counters show whether every buffer and descriptor went back exactly once, to the SDK.
#include "../local_camera_streaming/streaming_fixture.h"
#include "features/local_camera/data/services/streaming/sinks/callback_frame_sink.h"
#include "features/local_camera/data/services/streaming/sinks/diagnostic_frame_sink.h"
#include "features/local_camera/data/services/streaming/sinks/framepost_frame_sink.h"
#include "features/video_texture/data/services/plugin_video_frame_output.h"
#include "framepost/framepost.h"
#include "orchestrator_fixture.h"

namespace zv::test {
namespace {

struct RealStreamCase {
    const char* name;
    const char* formats;
    int format;
    bool dma;
    bool slowSink;
};

class RealWorkerOrchestratorTest : public SimulatedCameraTest,
                                   public ::testing::WithParamInterface<RealStreamCase> {};

TEST_P(RealWorkerOrchestratorTest, EveryBufferAndDescriptorGoesBackExactlyOnce) {
    const RealStreamCase& c = GetParam();
    load(c.formats);
    QString framepostError;
    ASSERT_TRUE(host_->loadPlugin(QStringLiteral("framepost"), &framepostError))
        << framepostError.toStdString();
    Framepost::useHost(host_.get());
    const std::int32_t handle = openStreaming();
    // Before the orchestrator, whose stream's sinks borrow it.
    PluginVideoFrameOutput videoOutput;
    LocalCameraStreamOrchestratorImpl orchestrator;
    const auto key = LocalCameraStreamKey::main(QStringLiteral("/dev/video0"));
    LocalCameraStreamRequest request = requestFor(key, c.dma);
    request.handleId = handle;
    request.width = 64;
    request.height = 48;
    request.format = c.format;
    // A texture of the video output plug-in behind the camera id, so uploads are really drawn.
    EXPECT_GT(await(Framepost::createTextureForCamera(int(request.cameraId), 64, 48)), 0);

    QStringList journal;
    auto counting = std::make_shared<RecordingSink>(QStringLiteral("counting"), journal);
    auto slow = std::make_shared<RecordingSink>(QStringLiteral("slow"), journal);
    slow->frameGate = std::make_shared<LocalCameraOneShot>();
    int frameRates = 0;
    LocalCameraFrameSinkList sinks{std::make_shared<DiagnosticFrameSink>()};
    if (c.slowSink) sinks.push_back(slow);
    sinks.push_back(counting);
    // The sink that takes frames over, as in the preview's list: the plug-in frees regular buffers
    // through the SDK and closes what it is handed.
    sinks.push_back(std::make_shared<FramepostFrameSink>(videoOutput));
    sinks.push_back(std::make_shared<CallbackFrameSink>(nullptr, [&](int, double) { ++frameRates; }));

    await(orchestrator.start(request, sinks));
    ASSERT_TRUE(waitUntil([&] { return counting->frames >= 40; }, 10000));
    await(orchestrator.stop(key));
    slow->frameGate->fire();
    settle(20);

    const ZantrisdkSimFrameStats s = stats();
    if (c.dma) {
        // Given back through releaseImageFd on their camera, none merely closed: an SDK with a
        // fixed buffer queue would otherwise run dry.
        EXPECT_GT(s.fdsHandedOut, 10);
        EXPECT_EQ(s.fdsReleased, s.fdsHandedOut);
        EXPECT_EQ(s.fdsClosedByConsumer, 0);
        EXPECT_EQ(s.unknownFdReleases, 0);
        EXPECT_EQ(s.liveFds, 0);
    } else {
        EXPECT_GT(s.buffersHandedOut, 10);
        EXPECT_EQ(s.buffersFreed, s.buffersHandedOut);
        EXPECT_EQ(s.unknownFrees, 0);
        EXPECT_EQ(s.liveBuffers, 0);
    }
    EXPECT_GT(frameRates, 0);
    if (c.slowSink) {
        EXPECT_EQ(slow->frames, 1);
        EXPECT_GT(orchestrator.droppedFrameCount(key), 0);
    }
    EXPECT_EQ(journal.count("counting onStop /dev/video0"), 1);
    Framepost::useHost(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, RealWorkerOrchestratorTest,
    ::testing::Values(RealStreamCase{"Regular",
                                     R"([{"width": 64, "height": 48, "framerate": 200, "format": "YUY2"}])",
                                     1, false, false},
                      RealStreamCase{"RegularWithSlowSink",
                                     R"([{"width": 64, "height": 48, "framerate": 200, "format": "YUY2"}])",
                                     1, false, true},
                      RealStreamCase{"Dma",
                                     R"([{"width": 64, "height": 48, "framerate": 200, "format": "NV12"}])",
                                     3, true, false},
                      RealStreamCase{"DmaWithSlowSink",
                                     R"([{"width": 64, "height": 48, "framerate": 200, "format": "NV12"}])",
                                     3, true, true}),
    [](const ::testing::TestParamInfo<RealStreamCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zv::test
