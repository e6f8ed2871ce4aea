// Prints frames per second and CPU time per frame along the frame path, for YUY2 and NV12 at 720p,
// 1080p and 2160p, in two tables:
//
// 1. The conversion stage alone, one frame already in memory: the bare libyuv call, framepost's
//    RGBA converter (as shipped, and with libyuv only, as on processors without AVX2), the texture
//    path (direct upload into the framepost texture) and the software path (the software-render
//    sink's copy out of native memory, then the frame decoder), with software / texture; then the
//    texture path with the display at view size (the upload converting to the size a TextureView
//    asks for, and the view drawing the frame), at the preview's size in the 1188 x 720 window and
//    in a full HD view, each as a ratio to the bare libyuv full-size call.
// 2. Frames grabbed from the simulated SDK (which draws every frame): regular frames uploaded to
//    the texture, regular frames decoded in software, DMA frames uploaded to the texture, and DMA
//    frames converted by dmafold and decoded in software, each with its ratio to the first.
//
// The paths of one case run in turns and each figure is the median of five turns, so that load
// from other processes on a shared machine falls on every path alike.
//
// Usage: frame_path_bench [seconds per path and case, default 1] [--stage | --sdk: only that table]
// The same through the stream orchestrator and its sinks: frame_path_orchestrator_bench.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <time.h>
#include <vector>

#include <QApplication>
#include <QByteArray>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <qcoro/qcorotask.h>

#include "core/platform/display_check.h"
#include "dmafold/dmafold.h"
#include "embedder/encodable_value.h"
#include "embedder/method_call.h"
#include "embedder/plugin_host.h"
#include "embedder/texture_registry.h"
#include "embedder/texture_view.h"
#include "features/local_camera/presentation/rendering/local_camera_frame_decoder.h"
#include "framepost/framepost.h"
#include "rgba_frame_converter.h"

namespace {

struct Figures {
    double fps = 0;
    double cpuMsPerFrame = 0;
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
    return {frames / wall, cpu * 1000 / frames};
}

// Runs the steps in turns (a share of the time each, `rounds` times over) and answers each one's
// median, so that load that comes and goes on a shared machine touches every step alike.
std::vector<Figures> measureInTurns(double seconds, const std::vector<std::function<void()>>& steps,
                                    int rounds = 5) {
    std::vector<std::vector<Figures>> runs(steps.size());
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t i = 0; i < steps.size(); ++i) runs[i].push_back(measure(seconds / rounds, steps[i]));
    }
    std::vector<Figures> medians;
    for (auto& run : runs) {
        auto middle = [&](auto field) {
            std::vector<double> values;
            values.reserve(run.size());
            for (const Figures& f : run) values.push_back(f.*field);
            std::sort(values.begin(), values.end());
            return values[values.size() / 2];
        };
        medians.push_back({middle(&Figures::fps), middle(&Figures::cpuMsPerFrame)});
    }
    return medians;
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

// The cheapest libyuv call for the format (BGRA output for YUY2, which libyuv has no RGBA kernel for).
void bareConversion(const Case& c, const std::uint8_t* frame, std::uint8_t* out) {
    if (c.format == 1) {
        libyuv::YUY2ToARGB(frame, c.width * 2, out, c.width * 4, c.width, c.height);
    } else {
        libyuv::NV12ToABGR(frame, c.width, frame + static_cast<std::size_t>(c.width) * c.height, c.width, out,
                           c.width * 4, c.width, c.height);
    }
}

// What the software-render sink and the view do with one frame in native memory: one copy into a
// byte array of their own, then the decoder.
void softwarePath(const std::uint8_t* frame, std::size_t size, int width, int height, int format) {
    const QByteArray bytes(reinterpret_cast<const char*>(frame), qsizetype(size));
    const auto result = zv::LocalCameraFrameDecoder::decodeNow(zv::localCameraImageFormatFromValue(format),
                                                               bytes, width, height);
    if (!result.isSuccess()) {
        std::fprintf(stderr, "decode failed: %s\n", qPrintable(result.message()));
        std::abort();
    }
}

template <class T>
T runToEnd(QCoro::Task<T>&& task) {
    std::optional<T> value;
    auto runner = [](QCoro::Task<T> t, std::optional<T>* out) -> QCoro::Task<> {
        out->emplace(co_await std::move(t));
    };
    auto running = runner(std::move(task), &value);
    while (!value) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return *value;
}

std::int32_t intOf(const zv::EncodableValue& v) { return v.isInt32() ? *v.getIf<std::int32_t>() : -1; }

// The simulated SDK's direct frame entry points.
struct FrameLibrary {
    using GrabFn = std::uint8_t* (*)(int, int*, int, int, int, int);
    using GrabDmaFn = int (*)(int, int*, int*, int, int, int, int);
    using FreeFn = void (*)(std::uint8_t*);
    GrabFn grab = nullptr;
    GrabDmaFn grabDma = nullptr;
    FreeFn free = nullptr;
};

// Opens the scenario's only camera and starts it streaming; answers its handle.
int startStreaming(zv::PluginHost& host) {
    const QString sdk = QStringLiteral("zantrisdk");
    bool opened = false;
    host.setMethodCallHandler(sdk, [&opened](zv::MethodCall call) -> QCoro::Task<zv::EncodableValue> {
        if (call.method_name() == "onOperationComplete") opened = true;
        co_return zv::EncodableValue();
    });
    runToEnd(host.invokeMethod(sdk, QStringLiteral("discoverCameraDevices"), {}));
    const int handle = intOf(runToEnd(host.invokeMethod(sdk, QStringLiteral("initializeCameraDevice"),
                                                        zv::EncodableValue(std::int32_t(0)))));
    runToEnd(host.invokeMethod(sdk, QStringLiteral("openCamera"), zv::EncodableValue(std::int32_t(handle))));
    while (!opened) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    runToEnd(host.invokeMethod(sdk, QStringLiteral("setFormat"),
                               zv::EncodableList{std::int32_t(handle), std::int32_t(0)}));
    runToEnd(
        host.invokeMethod(sdk, QStringLiteral("startStreaming"), zv::EncodableValue(std::int32_t(handle))));
    return handle;
}

// The picture box of the main preview in the 1188 x 720 window, and a full HD view.
const QSize kPreviewView(640, 360);
const QSize kFullHdView(1920, 1080);

// The display side of one frame: what a TextureView of the given size does when the texture marks
// a frame (asks for it at its size and draws it into the window's back buffer).
struct ShownFrames {
    zv::TextureView view;
    QImage backBuffer;
    ShownFrames(zv::TextureRegistry& textures, std::int64_t id, QSize size)
        : view(textures, id), backBuffer(size, QImage::Format_RGB32) {
        view.resize(size);
    }
    void draw() {
        const int before = view.framesDrawn();
        view.render(&backBuffer);
        if (view.framesDrawn() == before) std::abort();
    }
};

void printFigures(const Figures& f) { std::printf(" | %7.1f fps %7.3f ms cpu", f.fps, f.cpuMsPerFrame); }

}  // namespace

int main(int argc, char** argv) {
    if (zv::asksForUsage(argc, argv)) {
        std::fputs(
            "usage: frame_path_bench [seconds per path and case, default 1] [--stage | --sdk]\n"
            "Prints frames per second and CPU time per frame along the frame path for YUY2 and NV12 at\n"
            "720p, 1080p and 2160p: the conversion stage alone (--stage: only this table), then frames\n"
            "grabbed from the simulated SDK through the texture, software and DMA paths (--sdk: only\n"
            "this table). Each figure is the median of five turns.\n",
            stdout);
        return 0;
    }
    // The views draw with the raster engine, on screen or off.
    if (!zv::missingDisplayReason(argc, argv).isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    double seconds = 1.0;
    bool stage = true;
    bool fromSdk = true;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--stage") {
            fromSdk = false;
        } else if (arg == "--sdk") {
            stage = false;
        } else {
            seconds = std::atof(argv[i]);
        }
    }
    const Case cases[] = {{"YUY2", 1, 1280, 720}, {"YUY2", 1, 1920, 1080}, {"YUY2", 1, 3840, 2160},
                          {"NV12", 3, 1280, 720}, {"NV12", 3, 1920, 1080}, {"NV12", 3, 3840, 2160}};

    // 1. The conversion stage alone.
    if (stage) {
        // The SDK library is loaded so that uploads can give their buffers back; the simulated SDK
        // keeps what it did not hand out, so one source buffer serves every upload.
        zv::PluginHost host;
        QString error;
        if (!host.loadPlugin("zantrisdk", &error) || !host.loadPlugin("framepost", &error)) {
            std::fprintf(stderr, "cannot load the plug-ins: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("Conversion stage, one frame in memory; %.1f s per case\n", seconds);
        std::printf("%-6s %-10s | %-24s | %-24s | %-24s | %-24s | %-24s | %-22s | %-24s | %-24s | %s\n",
                    "format", "size", "libyuv one call", "converter", "converter, libyuv only",
                    "texture path", "software path", "software/texture (cpu)", "path + display, preview",
                    "path + display, full HD", "display paths / libyuv (cpu)");
        std::printf("%-6s %-10s   (path + display: the view at %dx%d, and at %dx%d)\n", "", "",
                    kPreviewView.width(), kPreviewView.height(), kFullHdView.width(), kFullHdView.height());
        std::mt19937 random(7);
        int cameraId = 1000;
        for (const Case& c : cases) {
            std::vector<std::uint8_t> frame(frameBytes(c));
            for (auto& b : frame) b = static_cast<std::uint8_t>(random());
            std::vector<std::uint8_t> out(static_cast<std::size_t>(c.width) * c.height * 4);

            const Figures bare = measure(seconds, [&] { bareConversion(c, frame.data(), out.data()); });
            const auto convert = [&] {
                if (!zv::rgba::convertToRgba(frame.data(), frame.size(), c.width, c.height, c.format,
                                             out.data(), out.size())) {
                    std::abort();
                }
            };
            const Figures converter = measure(seconds, convert);
            zv::rgba::allowOwnKernels(false);
            const Figures converterLibyuv = measure(seconds, convert);
            zv::rgba::allowOwnKernels(true);

            // The native creation directly: the bench runs no event loop for the channel fallback.
            using CreateFn = std::int64_t (*)(std::int32_t, std::int32_t, std::int32_t);
            auto create =
                reinterpret_cast<CreateFn>(host.resolveSymbol("framepost", "createTextureForCamera"));
            const int id = cameraId++;
            if (!create || create(id, c.width, c.height) <= 0) {
                std::fprintf(stderr, "no texture for %s %dx%d\n", c.name, c.width, c.height);
                return 1;
            }
            const std::vector<Figures> paths = measureInTurns(
                2 * seconds,
                {[&] {
                     zv::Framepost::uploadFrameForCamera(id, frame.data(), static_cast<int>(frame.size()),
                                                         c.width, c.height, c.format);
                 },
                 [&] { softwarePath(frame.data(), frame.size(), c.width, c.height, c.format); }});
            const Figures& texture = paths[0];
            const Figures& software = paths[1];

            // A texture of its own per view size: each keeps the size its view asks for.
            std::vector<Figures> displayed;
            for (const QSize viewSize : {kPreviewView, kFullHdView}) {
                const int viewId = cameraId++;
                const std::int64_t textureId = create(viewId, c.width, c.height);
                if (textureId <= 0) return 1;
                ShownFrames display(host.textures(), textureId, viewSize);
                displayed.push_back(measure(seconds, [&] {
                    zv::Framepost::uploadFrameForCamera(viewId, frame.data(), static_cast<int>(frame.size()),
                                                        c.width, c.height, c.format);
                    display.draw();
                }));
            }

            std::printf("%-6s %4dx%-5d", c.name, c.width, c.height);
            for (const Figures& f : {bare, converter, converterLibyuv, texture, software}) printFigures(f);
            std::printf(" | %20.2fx", software.cpuMsPerFrame / texture.cpuMsPerFrame);
            for (const Figures& f : displayed) printFigures(f);
            std::printf(" | %.2fx, %.2fx\n", displayed[0].cpuMsPerFrame / bare.cpuMsPerFrame,
                        displayed[1].cpuMsPerFrame / bare.cpuMsPerFrame);
            std::fflush(stdout);
        }
        host.shutdown();
    }

    // 2. Frames from the simulated SDK.
    if (!fromSdk) return 0;
    std::printf("\nFrames grabbed from the simulated SDK (camera at up to 1000 fps); %.1f s per case\n",
                seconds);
    std::printf("%-6s %-10s | %-24s | %-24s | %-24s | %-24s | %s\n", "format", "size", "regular, texture",
                "regular, software", "DMA, texture", "DMA, software",
                "cpu / regular texture: software, DMA, DMA software");
    int cameraId = 2000;
    for (const Case& c : cases) {
        // One host per case: the simulated SDK's camera takes the case's format.
        QTemporaryDir dir;
        const QString scenario = dir.path() + "/scenario.json";
        QFile file(scenario);
        file.open(QIODevice::WriteOnly);
        file.write(QStringLiteral(R"({"timing": {"openMs": 1}, "cameras": [{"name": "Bench", "devicePath":
            "/dev/video0", "formats": [{"width": %1, "height": %2, "framerate": 1000, "format": "%3"}]}]})")
                       .arg(c.width)
                       .arg(c.height)
                       .arg(c.name)
                       .toUtf8());
        file.close();
        ::setenv("ZANTRISDK_SIM_CONFIG", scenario.toLocal8Bit().constData(), 1);
        zv::PluginHost host;
        QString error;
        if (!host.loadPlugin("zantrisdk", &error) || !host.loadPlugin("framepost", &error) ||
            !host.loadPlugin("dmafold", &error)) {
            std::fprintf(stderr, "cannot load the plug-ins: %s\n", qPrintable(error));
            return 1;
        }
        FrameLibrary sdk;
        sdk.grab =
            reinterpret_cast<FrameLibrary::GrabFn>(host.resolveSymbol("zantrisdk", "getImageFromCamera"));
        sdk.grabDma = reinterpret_cast<FrameLibrary::GrabDmaFn>(
            host.resolveSymbol("zantrisdk", "getImageDMAFromCamera"));
        sdk.free = reinterpret_cast<FrameLibrary::FreeFn>(host.resolveSymbol("zantrisdk", "freeImageBuffer"));
        using CreateFn = std::int64_t (*)(std::int32_t, std::int32_t, std::int32_t);
        auto create = reinterpret_cast<CreateFn>(host.resolveSymbol("framepost", "createTextureForCamera"));
        const int id = cameraId++;
        if (!sdk.grab || !sdk.grabDma || !sdk.free || !create || create(id, c.width, c.height) <= 0) {
            std::fprintf(stderr, "missing entry points or texture for %s\n", c.name);
            return 1;
        }
        const int handle = startStreaming(host);

        auto grabRegular = [&](int* size) {
            std::uint8_t* frame = sdk.grab(handle, size, 1000, c.format, c.width, c.height);
            if (frame == nullptr || *size <= 0) {
                std::fprintf(stderr, "grab failed: %d\n", *size);
                std::abort();
            }
            return frame;
        };
        auto grabDma = [&] {
            int fd = -1;
            int status = 0;
            if (sdk.grabDma(handle, &fd, &status, 1000, c.format, c.width, c.height) != 0 || status != 0 ||
                fd < 0) {
                std::fprintf(stderr, "DMA grab failed: %d\n", status);
                std::abort();
            }
            return fd;
        };
        const std::vector<Figures> paths = measureInTurns(
            4 * seconds,
            {// Regular frames into the texture.
             [&] {
                 int size = 0;
                 std::uint8_t* frame = grabRegular(&size);
                 zv::Framepost::uploadFrameForCamera(id, frame, size, c.width, c.height, c.format);
             },
             // Regular frames in software: the sink's copy, the SDK buffer back, the decoder.
             [&] {
                 int size = 0;
                 std::uint8_t* frame = grabRegular(&size);
                 const QByteArray bytes(reinterpret_cast<const char*>(frame), size);
                 sdk.free(frame);
                 const auto result = zv::LocalCameraFrameDecoder::decodeNow(
                     zv::localCameraImageFormatFromValue(c.format), bytes, c.width, c.height);
                 if (!result.isSuccess()) std::abort();
             },
             // DMA frames into the texture.
             [&] {
                 zv::Framepost::uploadFrameDMABufferForCamera(id, grabDma(), c.width, c.height, c.format);
             },
             // DMA frames in software: dmafold, the sink's copy, the decoder.
             [&] {
                 const auto view =
                     zv::Dmafold::convertDmaToRgba(grabDma(), c.width, c.height, c.format, 1000);
                 if (!view) std::abort();
                 softwarePath(view->data(), view->size, c.width, c.height,
                              zv::localCameraImageFormatValue(zv::LocalCameraImageFormat::rgba));
             }});
        const Figures& regularTexture = paths[0];
        const Figures& regularSoftware = paths[1];
        const Figures& dmaTexture = paths[2];
        const Figures& dmaSoftware = paths[3];
        runToEnd(host.invokeMethod(QStringLiteral("zantrisdk"), QStringLiteral("stopStreaming"),
                                   zv::EncodableValue(std::int32_t(handle))));

        std::printf("%-6s %4dx%-5d", c.name, c.width, c.height);
        for (const Figures& f : {regularTexture, regularSoftware, dmaTexture, dmaSoftware}) printFigures(f);
        std::printf(" | %.2fx, %.2fx, %.2fx\n", regularSoftware.cpuMsPerFrame / regularTexture.cpuMsPerFrame,
                    dmaTexture.cpuMsPerFrame / regularTexture.cpuMsPerFrame,
                    dmaSoftware.cpuMsPerFrame / regularTexture.cpuMsPerFrame);
        std::fflush(stdout);
        zv::Dmafold::clearPool();
        host.shutdown();
    }
    return 0;
}
