// Prints frames per second and CPU time per frame for the bare libyuv conversion, for framepost's
// RGBA converter alone (as shipped, and with libyuv only, as on processors without AVX2) and for
// the video output upload path (direct upload into the framepost texture, with and without a
// drawing side copying every frame), for YUY2 and NV12 at 720p, 1080p and 2160p.
//
// Usage: frame_path_bench [seconds per case, default 1]
// The same through the stream orchestrator and its sinks: frame_path_orchestrator_bench.
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include <QCoreApplication>
#include <QImage>

#include "embedder/plugin_host.h"
#include "embedder/texture_registry.h"
#include "framepost/framepost.h"
#include "rgba_frame_converter.h"

namespace {

struct Figures {
    double fps = 0;
    double cpuMsPerFrame = 0;
    double wallMsPerFrame = 0;
};

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Runs step until the time is used up (at least 5 frames).
Figures measure(double seconds, const std::function<void()>& step) {
    // Warm-up: first-use allocations and look-ups, and both of the texture's frame buffers (the
    // second is made by the second upload), so that the figures are the steady state.
    for (int i = 0; i < 3; ++i) step();
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const double cpuStart = cpuSeconds();
    long frames = 0;
    while (frames < 5 || std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
        step();
        ++frames;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = cpuSeconds() - cpuStart;
    return {frames / wall, cpu * 1000 / frames, wall * 1000 / frames};
}

struct Case {
    const char* name;
    int format;
    int width;
    int height;
};

std::size_t frameBytes(const Case& c) {
    const std::size_t pixels = static_cast<std::size_t>(c.width) * c.height;
    return c.format == 1 ? pixels * 2 : pixels * 3 / 2;
}

// The cheapest libyuv call for the format (BGRA output for YUY2, which libyuv has no RGBA
// kernel for), and the plain libyuv way to the texture's RGBA (a second, swapping pass for YUY2).
void bareConversion(const Case& c, const std::uint8_t* frame, std::uint8_t* out, bool rgba) {
    if (c.format == 1) {
        libyuv::YUY2ToARGB(frame, c.width * 2, out, c.width * 4, c.width, c.height);
        if (rgba) libyuv::ARGBToABGR(out, c.width * 4, out, c.width * 4, c.width, c.height);
    } else {
        libyuv::NV12ToABGR(frame, c.width, frame + static_cast<std::size_t>(c.width) * c.height, c.width, out,
                           c.width * 4, c.width, c.height);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;

    // The SDK library is loaded so that uploads can give their buffers back; the simulated SDK
    // keeps what it did not hand out, so one source buffer serves every upload.
    zv::PluginHost host;
    QString error;
    if (!host.loadPlugin("zantrisdk", &error) || !host.loadPlugin("framepost", &error)) {
        std::fprintf(stderr, "cannot load the plug-ins: %s\n", qPrintable(error));
        return 1;
    }

    const Case cases[] = {{"YUY2", 1, 1280, 720}, {"YUY2", 1, 1920, 1080}, {"YUY2", 1, 3840, 2160},
                          {"NV12", 3, 1280, 720}, {"NV12", 3, 1920, 1080}, {"NV12", 3, 3840, 2160}};
    std::mt19937 random(7);

    std::printf("%-6s %-10s | %-24s | %-24s | %-24s | %-24s | %-24s | %-24s | %s\n", "format", "size",
                "libyuv one call", "libyuv to RGBA", "converter", "converter, libyuv only", "upload path",
                "upload + draw copy", "path/one call, path/RGBA (cpu)");
    int cameraId = 1000;
    for (const Case& c : cases) {
        std::vector<std::uint8_t> frame(frameBytes(c));
        for (auto& b : frame) b = static_cast<std::uint8_t>(random());
        std::vector<std::uint8_t> out(static_cast<std::size_t>(c.width) * c.height * 4);

        const Figures bare = measure(seconds, [&] { bareConversion(c, frame.data(), out.data(), false); });
        const Figures bareRgba = measure(seconds, [&] { bareConversion(c, frame.data(), out.data(), true); });
        const auto convert = [&] {
            if (!zv::rgba::convertToRgba(frame.data(), frame.size(), c.width, c.height, c.format, out.data(),
                                         out.size())) {
                std::abort();
            }
        };
        const Figures converter = measure(seconds, convert);
        zv::rgba::allowOwnKernels(false);
        const Figures converterLibyuv = measure(seconds, convert);
        zv::rgba::allowOwnKernels(true);

        // The native creation directly: the bench runs no event loop for the channel fallback.
        using CreateFn = std::int64_t (*)(std::int32_t, std::int32_t, std::int32_t);
        auto create = reinterpret_cast<CreateFn>(host.resolveSymbol("framepost", "createTextureForCamera"));
        const std::int64_t textureId = create ? create(cameraId, c.width, c.height) : 0;
        if (textureId <= 0) {
            std::fprintf(stderr, "no texture for %s %dx%d\n", c.name, c.width, c.height);
            return 1;
        }
        const int id = cameraId++;
        const Figures path = measure(seconds, [&] {
            zv::Framepost::uploadFrameForCamera(id, frame.data(), static_cast<int>(frame.size()), c.width, c.height,
                                                c.format);
        });
        const Figures drawn = measure(seconds, [&] {
            zv::Framepost::uploadFrameForCamera(id, frame.data(), static_cast<int>(frame.size()), c.width, c.height,
                                                c.format);
            const QImage image = host.textures().copyFrame(textureId);
            if (image.isNull()) std::abort();
        });

        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", c.width, c.height);
        std::printf("%-6s %-10s | %7.1f fps %7.3f ms cpu | %7.1f fps %7.3f ms cpu | %7.1f fps %7.3f ms cpu | "
                    "%7.1f fps %7.3f ms cpu | %7.1f fps %7.3f ms cpu | %7.1f fps %7.3f ms cpu | %.2fx, %.2fx\n",
                    c.name, size, bare.fps, bare.cpuMsPerFrame, bareRgba.fps, bareRgba.cpuMsPerFrame, converter.fps,
                    converter.cpuMsPerFrame, converterLibyuv.fps, converterLibyuv.cpuMsPerFrame, path.fps,
                    path.cpuMsPerFrame, drawn.fps, drawn.cpuMsPerFrame, path.cpuMsPerFrame / bare.cpuMsPerFrame,
                    path.cpuMsPerFrame / bareRgba.cpuMsPerFrame);
    }
    host.shutdown();
    return 0;
}
