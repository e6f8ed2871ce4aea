// Frames per second and CPU time per frame through the stream orchestrator and its sinks
// (diagnostic, framepost, callback) into a framepost texture, for YUY2 and NV12 at 720p, 1080p
// and 2160p, without and with a drawing side copying every frame out of the texture. Beside it,
// the bare libyuv conversion of the same frames, so the cost of the path shows as a ratio.
//
//   frame_path_orchestrator_bench [seconds per case, default 1] [--sdk]
//
// The sink stage is fed by an in-process worker that hands out one prepared SDK-sized buffer per
// frame. With --sdk the frames come from the simulated SDK through a real stream worker instead
// (its pattern drawing and grab pacing then count too; the simulated camera runs at up to 1000 fps).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <time.h>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <qcoro/qcorotask.h>

#include "core/platform/display_check.h"
#include "embedder/plugin_host.h"
#include "embedder/texture_registry.h"
#include "features/local_camera/data/services/streaming/local_camera_stream_orchestrator_impl.h"
#include "features/local_camera/data/services/streaming/sinks/callback_frame_sink.h"
#include "features/local_camera/data/services/streaming/sinks/diagnostic_frame_sink.h"
#include "features/local_camera/data/services/streaming/sinks/framepost_frame_sink.h"
#include "features/video_texture/data/services/plugin_video_frame_output.h"
#include "framepost/framepost.h"

namespace {

// Reads the CPU time of the whole process, so work done on other threads counts too and the figure
// can grow faster than the wall clock. A reading of 2 s and 500000000 ns comes back as 2.5.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Figures {
    double fps = 0;
    double cpuMsPerFrame = 0;
};

// Calls step in a loop and divides both clocks' differences by the number of calls, so step must
// do exactly one frame. 40 frames in 1 s of wall time and 0.2 s of CPU time come out as 40 fps and
// 5 ms per frame.
Figures measure(double seconds, const std::function<void()>& step) {
    // Warm-up, including both of the texture's frame buffers (the second upload makes the second).
    for (int i = 0; i < 3; ++i) step();
    // Both clocks start only after the warm-up, which keeps first-use allocations out of the
    // figures.
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds();
    long frames = 0;
    // Five frames are run however short the time is, so slow cases still give an average and the
    // divisor below is never zero. With steps of 300 ms and a limit of 1 s, the fourth frame ends
    // at 1.2 s, yet a fifth is still made.
    while (frames < 5 ||
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
        step();
        ++frames;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {frames / wall, (cpuSeconds() - cpuStart) * 1000 / frames};
}

struct Case {
    const char* name;
    int format;
    int width;
    int height;
};

// Format 1 takes two bytes per pixel; otherwise it is one byte of luma plus half a byte of chroma.
// 1280x720 has 921600 pixels, which gives 1843200 bytes for YUY2 and 1382400 for NV12. The cast
// comes first so that the product is formed in size_t and not in int.
std::size_t frameBytes(const Case& c) {
    const std::size_t pixels = std::size_t(c.width) * c.height;
    return c.format == 1 ? pixels * 2 : pixels * 3 / 2;
}

// The cheapest libyuv call for the format; with rgba, the plain libyuv way to the texture's RGBA
// (a second, swapping pass for YUY2, which libyuv has no RGBA kernel for).
void bareConversion(const Case& c, const std::uint8_t* frame, std::uint8_t* out, bool rgba = false) {
    // The buffer out must hold width * height * 4 bytes in either branch, since the row stride
    // passed to libyuv is width * 4.
    if (c.format == 1) {
        libyuv::YUY2ToARGB(frame, c.width * 2, out, c.width * 4, c.width, c.height);
        // The swap runs in place, with the same buffer and stride as source and destination, so no
        // second frame of memory enters the measurement.
        if (rgba) libyuv::ARGBToABGR(out, c.width * 4, out, c.width * 4, c.width, c.height);
    } else {
        // The interleaved chroma plane follows directly after width * height bytes of luma and has
        // the same stride. The ABGR of libyuv is already R, G, B, A in memory, so rgba changes
        // nothing here and both bare figures of an NV12 case time the same call.
        libyuv::NV12ToABGR(frame, c.width, frame + std::size_t(c.width) * c.height, c.width, out, c.width * 4,
                           c.width, c.height);
    }
}

// Hands out one prepared buffer as each frame; the simulated SDK ignores frees of buffers it did
// not hand out, so the same memory serves every frame.
class PreparedFrameWorker : public zv::LocalCameraStreamWorker {
public:
    // The frame is borrowed, not copied: the vector must outlive the worker and must not be
    // resized while leases point into it.
    PreparedFrameWorker(zv::LocalCameraStreamRequest request, std::vector<std::uint8_t>* frame)
        : request_(std::move(request)), frame_(frame) {}
    const zv::LocalCameraStreamRequest& request() const override { return request_; }
    // There is no device to open, so the started event goes out during the call itself, and the
    // task has already finished when the caller gets it.
    QCoro::Task<> start() override {
        emit streamEvent(std::make_shared<zv::LocalCameraStreamStartedEvent>(request_.key));
        co_return;
    }
    QCoro::Task<> stop() override {
        emit streamEvent(std::make_shared<zv::LocalCameraStreamStoppedEvent>(request_.key));
        co_return;
    }
    // Frames are paced by the calls to deliver(), so a request for one has nothing to trigger.
    void requestRegularFrame() override {}
    void dispose() override {}

    // Runs one frame through whatever is connected to streamEvent: first the picture, then its
    // statistics under the same key. The benchmark calls this once per measured step.
    void deliver() {
        // The lease carries the address and size of the vector's memory as integers. Its release
        // function is empty because the vector keeps owning that memory and hands it out again for
        // the next frame.
        auto lease = std::make_shared<zv::LocalCameraNativeBufferLease>(
            std::int64_t(reinterpret_cast<std::uintptr_t>(frame_->data())), std::int64_t(frame_->size()),
            [](std::int64_t, std::int64_t) {});
        const zv::LocalCameraStreamKey& key = request_.key;
        emit streamEvent(std::make_shared<zv::LocalCameraStreamFrameEvent>(
            key, std::make_shared<zv::LocalCameraRegularFramePacket>(key, request_.width, request_.height,
                                                                     request_.format, 30, std::move(lease))));
        emit streamEvent(std::make_shared<zv::LocalCameraStreamFrameEvent>(
            key, std::make_shared<zv::LocalCameraFrameStatsPacket>(key, 30)));
    }

private:
    zv::LocalCameraStreamRequest request_;
    std::vector<std::uint8_t>* frame_;
};

// Lets main, which is no coroutine, wait for one: it turns the event loop until the wrapper has
// set the flag. The flag can live on this stack because the function does not return before it is
// set.
template <class T>
void runToEnd(QCoro::Task<T>&& task) {
    bool done = false;
    // The lambda captures nothing and takes the task and the flag as parameters, since parameters
    // are kept in the coroutine's frame while captures would stay in the lambda object.
    auto runner = [](QCoro::Task<T> t, bool* flag) -> QCoro::Task<> {
        co_await std::move(t);
        *flag = true;
    };
    auto running = runner(std::move(task), &done);
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Builds a fresh set of sinks for each stream. The callback sink keeps the bare pointer
// framesSeen, so the counter has to stay alive until the stream has been stopped.
zv::LocalCameraFrameSinkList sinks(int* framesSeen) {
    // Holds nothing; kept for the program, longer than any stream.
    static zv::PluginVideoFrameOutput videoOutput;
    return {std::make_shared<zv::DiagnosticFrameSink>(),
            std::make_shared<zv::FramepostFrameSink>(videoOutput),
            std::make_shared<zv::CallbackFrameSink>(nullptr, [framesSeen](int, double) { ++*framesSeen; })};
}

// The path is the one the scenario file gives its camera, and cameraId is the id the texture was
// created for. The handle comes from the SDK, or stays 0 when the frames are made in process.
zv::LocalCameraStreamRequest requestFor(const Case& c, int cameraId, int handle) {
    const QString path = QStringLiteral("/dev/video0");
    zv::LocalCameraStreamRequest r{zv::LocalCameraStreamKey::main(path), -1, path};
    r.cameraId = cameraId;
    r.handleId = handle;
    r.width = c.width;
    r.height = c.height;
    r.format = c.format;
    return r;
}

// A value of another type, a 64-bit integer included, gives -1 instead of being converted.
std::int32_t intOf(const zv::EncodableValue& v) { return v.isInt32() ? *v.getIf<std::int32_t>() : -1; }

}  // namespace

int main(int argc, char** argv) {
    // Answered before the application object exists, so asking for help needs no Qt start-up.
    if (zv::asksForUsage(argc, argv)) {
        std::fputs(
            "usage: frame_path_orchestrator_bench [seconds per case, default 1] [--sdk]\n"
            "Prints frames per second and CPU time per frame through the stream orchestrator and its\n"
            "sinks into a framepost texture (YUY2 and NV12 at 720p, 1080p, 2160p), without and with a\n"
            "drawing side copying every frame, beside the bare libyuv conversion. Frames come from an\n"
            "in-process worker, with --sdk from the simulated SDK through a real stream worker.\n",
            stdout);
        return 0;
    }
    QCoreApplication app(argc, argv);
    double seconds = 1.0;
    bool fromSdk = false;
    // Whatever is not --sdk is read as the seconds, and the last number given wins. Text that is
    // not a number becomes 0, with which measure() still runs its five frames.
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--sdk") {
            fromSdk = true;
        } else {
            seconds = std::atof(argv[i]);
        }
    }
    // The name is written into the scenario as the camera's format, while the number goes into the
    // stream request and picks the conversion, so the two must describe the same layout.
    const Case cases[] = {{"YUY2", 1, 1280, 720}, {"YUY2", 1, 1920, 1080}, {"YUY2", 1, 3840, 2160},
                          {"NV12", 3, 1280, 720}, {"NV12", 3, 1920, 1080}, {"NV12", 3, 3840, 2160}};

    std::printf("%s; %.1f s per case\n",
                fromSdk ? "frames from the simulated SDK through a stream worker"
                        : "frames from an in-process worker (sink stage alone)",
                seconds);
    std::printf("%-5s %-10s | %-24s | %-24s | %-24s | %-24s | %s\n", "fmt", "size", "bare libyuv (one call)",
                "bare libyuv to RGBA", "path, no display", "path + display copy",
                "cpu path/one call, path/RGBA, path+display/one call");
    // Counts up across the cases, so the six textures are created under the ids 1000 to 1005 and
    // none is asked for twice.
    int cameraId = 1000;
    // The fixed seed gives the same frame contents on every run of the program, which keeps runs
    // comparable.
    std::mt19937 random(7);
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
        // Closing writes the buffered JSON out before the plug-in is loaded, and the environment
        // variable that names the file is set before that as well.
        file.close();
        ::setenv("ZANTRISDK_SIM_CONFIG", scenario.toLocal8Bit().constData(), 1);
        // Declared after the temporary folder, so it is destroyed first, while the scenario file
        // still exists.
        zv::PluginHost host;
        QString error;
        if (!host.loadPlugin("zantrisdk", &error) || !host.loadPlugin("framepost", &error)) {
            std::fprintf(stderr, "cannot load the plug-ins: %s\n", qPrintable(error));
            return 1;
        }
        zv::Framepost::useHost(&host);
        // Set from the plug-in's call back into the host. The SDK branch below turns the event
        // loop until it becomes true.
        bool opened = false;
        host.setMethodCallHandler("zantrisdk",
                                  [&opened](zv::MethodCall call) -> QCoro::Task<zv::EncodableValue> {
                                      if (call.method_name() == "onOperationComplete") opened = true;
                                      co_return zv::EncodableValue();
                                  });

        std::vector<std::uint8_t> frame(frameBytes(c));
        for (auto& b : frame) b = std::uint8_t(random());
        std::vector<std::uint8_t> out(std::size_t(c.width) * c.height * 4);
        // The bare conversions use the very frame that the in-process worker later delivers, so
        // the ratios compare work on the same bytes.
        const Figures bare = measure(seconds, [&] { bareConversion(c, frame.data(), out.data()); });
        const Figures bareRgba = measure(seconds, [&] { bareConversion(c, frame.data(), out.data(), true); });

        using CreateFn = std::int64_t (*)(std::int32_t, std::int32_t, std::int32_t);
        // The symbol comes back without a type, and nothing checks the cast: CreateFn has to match
        // the plug-in's exported function in its arguments and result.
        auto create = reinterpret_cast<CreateFn>(host.resolveSymbol("framepost", "createTextureForCamera"));
        const int id = cameraId++;
        // A missing symbol is turned into 0, so it ends in the same error branch as a texture that
        // could not be created.
        const std::int64_t textureId = create ? create(id, c.width, c.height) : 0;
        if (textureId <= 0) {
            std::fprintf(stderr, "no texture for %s\n", c.name);
            return 1;
        }

        int handle = 0;
        if (fromSdk) {
            const QString sdk = QStringLiteral("zantrisdk");
            // The order matters: discovery, then initialization, which yields the handle that the
            // later calls need, then opening, choosing the format and starting the stream.
            runToEnd(host.invokeMethod(sdk, QStringLiteral("discoverCameraDevices"), {}));
            bool gotHandle = false;
            // runToEnd() drops a task's result, so this coroutine stores the handle through a
            // pointer. It takes everything as parameters for the same reason as the wrapper there.
            auto init = [](zv::PluginHost& h, const QString& s, int* out, bool* flag) -> QCoro::Task<> {
                auto call = h.invokeMethod(s, QStringLiteral("initializeCameraDevice"),
                                           zv::EncodableValue(std::int32_t(0)));
                *out = intOf(co_await std::move(call));
                *flag = true;
            };
            auto initializing = init(host, sdk, &handle, &gotHandle);
            while (!gotHandle) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // The end of this call does not yet mean an open camera. That is announced through the
            // method call handler, hence the second wait on opened before the format is set.
            runToEnd(host.invokeMethod(sdk, QStringLiteral("openCamera"),
                                       zv::EncodableValue(std::int32_t(handle))));
            while (!opened) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // The second number is the index of the format; the scenario lists just one, at 0.
            runToEnd(host.invokeMethod(sdk, QStringLiteral("setFormat"),
                                       zv::EncodableList{std::int32_t(handle), std::int32_t(0)}));
            runToEnd(host.invokeMethod(sdk, QStringLiteral("startStreaming"),
                                       zv::EncodableValue(std::int32_t(handle))));
        }

        Figures paths[2];
        // Pass 0 runs without a reader and pass 1 with one. Each pass has its own orchestrator and
        // sinks, but both write into the same texture.
        for (int display = 0; display < 2; ++display) {
            // Filled in by the factory while start() runs. The orchestrator owns the worker, so
            // the pointer is used only between start() and stopAll().
            PreparedFrameWorker* prepared = nullptr;
            zv::LocalCameraStreamOrchestratorImpl orchestrator(
                fromSdk ? zv::LocalCameraStreamWorkerFactory{}
                        : zv::LocalCameraStreamWorkerFactory(
                              [&](const zv::LocalCameraStreamRequest& r, const std::function<void()>&) {
                                  auto w = std::make_unique<PreparedFrameWorker>(r, &frame);
                                  prepared = w.get();
                                  return w;
                              }));
            int framesSeen = 0;
            runToEnd(orchestrator.start(requestFor(c, id, handle), sinks(&framesSeen)));
            if (fromSdk) {
                // Frames arrive from the worker; the display side copies whatever the texture holds.
                QTimer copier;
                QObject::connect(&copier, &QTimer::timeout, [&] {
                    if (host.textures().sharedFrame(textureId).isNull()) std::abort();
                });
                // An interval of 0 fires whenever the loop has handled its other events, so the
                // number of copies follows the loop and not the number of frames.
                if (display) copier.start(0);
                // Frames that arrived while the stream was starting are left out by subtracting
                // this count.
                const int startFrames = framesSeen;
                const double cpuStart = cpuSeconds();
                const auto start = std::chrono::steady_clock::now();
                QEventLoop loop;
                QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
                loop.exec();
                const double wall =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                // If no frame arrived, the count is taken as 1 to avoid a division by zero.
                const int frames = std::max(1, framesSeen - startFrames);
                paths[display] = {frames / wall, (cpuSeconds() - cpuStart) * 1000 / frames};
            } else {
                // Here the copy is tied to the frame: with display set, each delivery is followed
                // by exactly one read of the texture. A null image stops the program, as the
                // figures would otherwise leave out the copying.
                paths[display] = measure(seconds, [&] {
                    prepared->deliver();
                    if (display && host.textures().sharedFrame(textureId).isNull()) std::abort();
                });
            }
            // Has to finish before the scope ends, because the sinks count into framesSeen and the
            // worker reads from frame.
            runToEnd(orchestrator.stopAll());
        }
        if (fromSdk) {
            // The SDK's stream was started once for both passes, so it is stopped only after the
            // second.
            runToEnd(host.invokeMethod(QStringLiteral("zantrisdk"), QStringLiteral("stopStreaming"),
                                       zv::EncodableValue(std::int32_t(handle))));
        }

        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", c.width, c.height);
        // The three ratios are of CPU time, not of frame rate: a path of 2.4 ms against a single
        // call of 1.6 ms prints as 1.50x.
        std::printf(
            "%-5s %-10s | %7.1f fps %7.3f ms cpu | %7.1f fps %7.3f ms cpu | %7.1f fps %7.3f ms cpu | "
            "%7.1f fps %7.3f ms cpu | %.2fx, %.2fx, %.2fx\n",
            c.name, size, bare.fps, bare.cpuMsPerFrame, bareRgba.fps, bareRgba.cpuMsPerFrame, paths[0].fps,
            paths[0].cpuMsPerFrame, paths[1].fps, paths[1].cpuMsPerFrame,
            paths[0].cpuMsPerFrame / bare.cpuMsPerFrame, paths[0].cpuMsPerFrame / bareRgba.cpuMsPerFrame,
            paths[1].cpuMsPerFrame / bare.cpuMsPerFrame);
        // Shows each row as soon as its case is done, even when the output goes to a pipe.
        std::fflush(stdout);
        // The shared pointer to the host is cleared before the host shuts down and goes out of
        // scope; the next case sets it to its own host.
        zv::Framepost::useHost(nullptr);
        host.shutdown();
    }
    return 0;
}
