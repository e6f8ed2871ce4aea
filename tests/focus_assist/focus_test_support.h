/*
 * Lets tests drive the focus sink without a camera or the real plugin: packets over test memory go
 * through the real sink and service into a fake function, and the results land in a real monitor.
 * The fake's answer and call record are static and thus shared by all tests of the process, so the
 * fixture resets them when it is built.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/async/clock.h"
#include "features/focus_assist/data/services/main_preview_focus_frame_sink.h"
#include "features/focus_assist/data/services/sharpgauge_plugin_service.h"
#include "features/focus_assist/presentation/providers/focus_monitor_notifier.h"
#include "support/test_support.h"

namespace zv::test {

// What the fake sharpgauge entry point answers and how often it was called.
struct FakeSharpgauge {
    // Static because the fake is handed over as a plain function pointer, which cannot carry an
    // object.
    static inline double answer = 10;
    static inline int calls = 0;
    static inline std::int32_t lastAlgorithm = -1;
    static inline double lastRoi[4] = {0, 0, 0, 0};

    static double evaluate(const std::uint8_t*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                           std::int32_t algorithm, double x, double y, double w, double h, std::int32_t) {
        ++calls;
        lastAlgorithm = algorithm;
        lastRoi[0] = x;
        lastRoi[1] = y;
        lastRoi[2] = w;
        lastRoi[3] = h;
        return answer;
    }
    static void reset(double value = 10) {
        answer = value;
        calls = 0;
        lastAlgorithm = -1;
    }
};

inline std::shared_ptr<LocalCameraRegularFramePacket> regularFrame(std::vector<std::uint8_t>& pixels,
                                                                   int width = 8, int height = 4) {
    // The lease only borrows the pixels and its release does nothing, so the vector must outlive
    // the packet and must not reallocate meanwhile.
    auto lease = std::make_shared<LocalCameraNativeBufferLease>(reinterpret_cast<std::int64_t>(pixels.data()),
                                                                static_cast<std::int64_t>(pixels.size()),
                                                                [](std::int64_t, std::int64_t) {});
    return std::make_shared<LocalCameraRegularFramePacket>(
        LocalCameraStreamKey::main(QStringLiteral("/dev/video0")), width, height, 1, 60.0, lease);
}

inline std::shared_ptr<LocalCameraDmaFramePacket> dmaFrame() {
    // There is no real descriptor behind -1, so the release has nothing to close.
    auto lease = std::make_shared<LocalCameraDmaFdLease>(-1, [](std::int64_t) {});
    return std::make_shared<LocalCameraDmaFramePacket>(
        LocalCameraStreamKey::main(QStringLiteral("/dev/video0")), 8, 4, 1, 60.0, lease);
}

// A sink over the fake entry point, a manual clock and a real monitor.
struct FocusSinkFixture {
    FocusSinkFixture() {
        FakeSharpgauge::reset();
        monitor.setEnabled(true);
    }
    void frame(const LocalCameraFramePacket& packet) { await(sink.onFrame(packet)); }

    // The order matters: monitor and sink point to the clock, and the sink refers to service and
    // monitor, so what is used is built first and destroyed last.
    ManualClock clock;
    // Enough for the default frame of regularFrame: 8 * 4 pixels at 2 bytes each are 64 bytes.
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(64, 0x80);
    FocusMonitorNotifier monitor{&clock};
    SharpgaugePluginService service{SharpgaugePlugin(&FakeSharpgauge::evaluate)};
    MainPreviewFocusFrameSink sink{service, monitor, &clock};
};

}  // namespace zv::test
