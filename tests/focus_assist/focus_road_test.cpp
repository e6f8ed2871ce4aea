/*
 * Takes frames from two simulated streaming cameras along the whole path, from the grabbed buffer
 * through a packet, the focus sink and the plugin service to the monitor, and compares the scores
 * that come out. The blurred camera must score lower for every algorithm, and each buffer that was
 * handed out must have been freed by the end.
 */
#include <gtest/gtest.h>

#include "features/focus_assist/data/services/main_preview_focus_frame_sink.h"
#include "features/focus_assist/data/services/sharpgauge_plugin_service.h"
#include "features/focus_assist/presentation/providers/focus_monitor_notifier.h"
#include "local_camera_streaming/streaming_fixture.h"
#include "zantrisdk/zantri_camera_frame.h"

namespace zv::test {
namespace {

class FocusAssistRoad : public SimulatedCameraTest {};

constexpr int kYuy2 = 1;

// One grabbed frame of a streaming camera, measured by the focus sink with the sharpgauge stand-in.
double measuredScore(int32_t handle, FocusAlgorithm algorithm) {
    // Monitor, service and sink are new for each call, so neither the sink's measuring interval
    // nor an earlier peak carries over from one camera to the next.
    FocusMonitorNotifier monitor;
    monitor.setEnabled(true);
    monitor.setAlgorithm(algorithm);
    SharpgaugePluginService service;
    MainPreviewFocusFrameSink sink(service, monitor);
    const auto buffer = getCameraImageBuffer(handle, kYuy2, 320, 240);
    if (!buffer || buffer->size <= 0) {
        ADD_FAILURE() << "no frame";
        // ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded by hand and -1 stands for no score.
        return -1;
    }
    // The lease gives the buffer back through this callback, which holds its own copy of the
    // buffer description and does not depend on the local variable.
    auto lease = std::make_shared<LocalCameraNativeBufferLease>(
        reinterpret_cast<std::int64_t>(buffer->data), buffer->size,
        [b = *buffer](std::int64_t, std::int64_t) { b.free(); });
    const LocalCameraRegularFramePacket packet(LocalCameraStreamKey::main(QStringLiteral("/dev/video0")), 320,
                                               240, kYuy2, 30.0, std::move(lease));
    await(sink.onFrame(packet));
    if (!monitor.state().latestResult) {
        ADD_FAILURE() << monitor.state().errorMessage.value_or(QStringLiteral("no result")).toStdString();
        return -1;
    }
    return monitor.state().latestResult->rawScore;
}

TEST_F(FocusAssistRoad, ABlurredCameraScoresBelowTheSharpOneForEveryAlgorithm) {
    const std::string formats = R"([{"width": 320, "height": 240, "framerate": 200, "format": "YUY2"}])";
    load(formats, "[]",
         R"(, {"name": "Soft", "devicePath": "/dev/video2", "blur": 6, "formats": )" + formats + "}");
    const int32_t sharp = openStreaming(0);
    const int32_t soft = openStreaming(1);
    for (FocusAlgorithm algorithm : kAllFocusAlgorithms) {
        SCOPED_TRACE(label(algorithm).toStdString());
        const double sharpScore = measuredScore(sharp, algorithm);
        const double softScore = measuredScore(soft, algorithm);
        // Rules out a soft score of 0 or -1, with which the comparison below would pass without a
        // real measurement.
        EXPECT_GT(softScore, 0.0);
        EXPECT_GT(sharpScore, softScore);
    }
    EXPECT_EQ(stats().buffersFreed, stats().buffersHandedOut) << "every measured frame went back";
}

}  // namespace
}  // namespace zv::test
