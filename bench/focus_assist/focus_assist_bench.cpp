// focus_assist_bench: the UI-thread time of one focus measurement (the focus sink's whole frame call,
// with the sharpgauge stand-in's Tenengrad) on YUY2 frames of 1920x1080 and 3840x2160, for the centre
// region and the full frame, and its share of the 200 ms between two measurements.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <QCoreApplication>

#include "core/async/clock.h"
#include "core/platform/display_check.h"
#include "features/focus_assist/data/services/main_preview_focus_frame_sink.h"
#include "features/focus_assist/data/services/sharpgauge_plugin_service.h"
#include "features/focus_assist/presentation/providers/focus_monitor_notifier.h"

namespace {

constexpr int kYuy2Code = 1;
constexpr int kRuns = 25;

// Colour bars with a fine checker in the middle, so every region has edges to measure.
std::vector<std::uint8_t> yuy2Picture(int width, int height) {
    // YUY2 takes two bytes per pixel, so a 1920x1080 picture is 4,147,200 bytes.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 2);
    for (int y = 0; y < height; ++y) {
        // Two neighbouring pixels share one group of four bytes, hence the step of two. The width
        // must be even: with an odd one the last group would reach two bytes past its row, and on
        // the last row past the buffer.
        for (int x = 0; x < width; x += 2) {
            // The integer division gives the bar number, 0 to 7, and each bar is 30 darker than
            // the one before, from 255 down to 45. At width 1920 a bar is 240 pixels wide, so x =
            // 480 is in bar 2 with luma 195.
            std::uint8_t luma = static_cast<std::uint8_t>(255 - (x * 8 / width) * 30);
            // In the middle third, every second 8x8 cell drops to luma 30. At y = 0, x = 656 gives
            // 82 + 0, which is even and dark, while x = 648 gives 81 and keeps its bar.
            if (x > width / 3 && x < 2 * width / 3 && ((x / 8 + y / 8) % 2 == 0)) luma = 30;
            std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * width + x) * 2];
            p[0] = luma;
            // Chroma at 128 is neutral, so all edges of the picture are in the luma.
            p[1] = 128;
            p[2] = luma;
            p[3] = 128;
        }
    }
    return bytes;
}

struct Figures {
    double medianMs = 0;
    double meanMs = 0;
    double nativeMedianMs = 0;
};

Figures measure(int width, int height, zv::FocusRoiMode roi) {
    std::vector<std::uint8_t> picture = yuy2Picture(width, height);
    // Time for the monitor and the sink is moved by hand, so the loop need not wait out the real
    // interval between measurements.
    zv::ManualClock clock;
    zv::FocusMonitorNotifier monitor(&clock);
    monitor.setEnabled(true);
    monitor.setRoiMode(roi);
    zv::SharpgaugePluginService service;
    zv::MainPreviewFocusFrameSink sink(service, monitor, &clock);
    // The lease carries only the address and size of the vector's memory. The vector keeps
    // ownership, which is why the release callback does nothing, and picture must outlive every
    // use of the packet.
    auto lease = std::make_shared<zv::LocalCameraNativeBufferLease>(
        reinterpret_cast<std::int64_t>(picture.data()), static_cast<std::int64_t>(picture.size()),
        [](std::int64_t, std::int64_t) {});
    const zv::LocalCameraRegularFramePacket packet(
        zv::LocalCameraStreamKey::main(QStringLiteral("/dev/video0")), width, height, kYuy2Code, 30.0, lease);
    std::vector<double> wall;
    std::vector<double> native;
    // Two extra rounds are run and dropped below, so 27 calls leave 25 samples.
    for (int i = 0; i < kRuns + 2; ++i) {
        clock.advance(zv::MainPreviewFocusFrameSink::kMinimumIntervalMs);
        const auto start = std::chrono::steady_clock::now();
        sink.handleFrame(packet);
        // The time is taken before the result is looked up, so reading the monitor's state is not
        // part of the figure.
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const auto& result = monitor.state().latestResult;
        if (!result) {
            std::fprintf(stderr, "no result: %s\n",
                         qPrintable(monitor.state().errorMessage.value_or(QStringLiteral("?"))));
            // A missing result gives up on this case with all figures at zero, and main prints
            // them as a row of zeros and goes on to the next case.
            return {};
        }
        if (i < 2) continue;  // the library's first call opens it
        wall.push_back(ms);
        native.push_back(static_cast<double>(result->computeTime.count()) / 1000.0);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(native.begin(), native.end());
    Figures f;
    // With 25 sorted samples this is index 12, with twelve samples on either side.
    f.medianMs = wall[wall.size() / 2];
    for (double v : wall) f.meanMs += v / static_cast<double>(wall.size());
    // Sorted apart from the wall times, so the two medians may come from different runs. Their
    // difference is only a rough measure of the time spent outside the native call.
    f.nativeMedianMs = native[native.size() / 2];
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (zv::asksForUsage(argc, argv)) {
        std::fputs(
            "usage: focus_assist_bench\n"
            "Prints the UI-thread time of one focus measurement (Tenengrad, YUY2) at 1920x1080 and\n"
            "3840x2160, for the centre region and the full frame, and its share of the 200 ms between\n"
            "two measurements (median and mean of 25 runs each).\n",
            stdout);
        return 0;
    }
    QCoreApplication app(argc, argv);
    std::printf(
        "focus measurement on the UI thread, Tenengrad, YUY2, %d runs each (median / mean; native call "
        "median)\n",
        kRuns);
    std::printf("%-10s %-11s %10s %10s %10s %14s\n", "frame", "region", "median ms", "mean ms", "native ms",
                "share of 200ms");
    struct Case {
        int width, height;
        zv::FocusRoiMode roi;
    };
    const Case cases[] = {{1920, 1080, zv::FocusRoiMode::center},
                          {1920, 1080, zv::FocusRoiMode::fullFrame},
                          {3840, 2160, zv::FocusRoiMode::center},
                          {3840, 2160, zv::FocusRoiMode::fullFrame}};
    for (const Case& c : cases) {
        // Each case builds its own service, monitor and sink, so the dropped rounds are repeated
        // for each one.
        const Figures f = measure(c.width, c.height, c.roi);
        // The share uses the median: with an interval of 200 ms, a median of 4 ms prints as 2.0%.
        std::printf(
            "%4dx%-5d %-11s %10.2f %10.2f %10.2f %13.1f%%\n", c.width, c.height, qPrintable(zv::label(c.roi)),
            f.medianMs, f.meanMs, f.nativeMedianMs,
            f.medianMs / static_cast<double>(zv::MainPreviewFocusFrameSink::kMinimumIntervalMs) * 100.0);
    }
    return 0;
}
