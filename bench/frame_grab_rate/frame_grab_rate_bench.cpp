// Runs one regular stream per format of a 1080p camera for two seconds each and prints the frames
// per second that reached the UI side and the process CPU time per frame.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include "core/platform/display_check.h"
#include "embedder/plugin_host.h"
#include "features/local_camera/data/services/streaming/local_camera_base_stream_worker.h"

namespace {

// User and system time of the whole process, all threads together. Work done by the worker and by
// the simulated SDK inside this process therefore counts too, not only that of the UI thread.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

template <class T>
T run(QCoro::Task<T> task) {
    bool done = false;
    auto r = [&](QCoro::Task<T> t) -> QCoro::Task<> {
        co_await std::move(t);
        done = true;
    }(std::move(task));
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Waits with the event loop running, so work posted to this thread goes on meanwhile. A plain
// sleep would hold it up.
void pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
    if (zv::asksForUsage(argc, argv)) {
        std::fputs(
            "usage: frame_grab_rate_bench\n"
            "Runs one regular stream per pixel format (NV12, YUY2, MJPG, UYVY, BGRA, RGB) of a simulated\n"
            "1080p60 camera for two seconds each and prints the frames per second that reached the UI\n"
            "side and the process CPU time per frame.\n",
            stdout);
        return 0;
    }
    QCoreApplication app(argc, argv);
    struct Format {
        const char* name;
        int code;
    };
    // The position in this array matters as well as the code: the scenario lists the formats in
    // this order, and setFormat is given the index, while the stream request is given the code.
    // MJPG, for example, is index 2 and code 4.
    const Format formats[] = {{"NV12", 3}, {"YUY2", 1}, {"MJPG", 4}, {"UYVY", 2}, {"BGRA", 5}, {"RGB", 9}};
    // The directory is deleted when this object goes, so it is kept until the end of main.
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/scenario.json";
    {
        // The surrounding block closes the stream, which puts the complete scenario on disk before
        // the plug-in is loaded.
        std::ofstream out(path);
        out << R"({"timing": {"openMs": 1}, "cameras": [{"name": "Bench", "devicePath": "/dev/video0", "formats": [)";
        for (std::size_t i = 0; i < std::size(formats); ++i) {
            out << (i ? "," : "") << R"({"width": 1920, "height": 1080, "framerate": 60, "format": ")"
                << formats[i].name << "\"}";
        }
        out << "]}]}";
    }
    ::setenv("ZANTRISDK_SIM_CONFIG", path.c_str(), 1);
    // Created only after the environment variable names the scenario, so that the simulated SDK
    // finds it set from the moment it is loaded.
    zv::PluginHost host;
    int opened = 0;
    // Registered before the plug-in is loaded, so the completion call cannot arrive without a
    // handler. The loop after openCamera waits for the count to leave zero.
    host.setMethodCallHandler("zantrisdk", [&](zv::MethodCall call) -> QCoro::Task<zv::EncodableValue> {
        if (call.method_name() == "onOperationComplete") ++opened;
        co_return zv::EncodableValue();
    });
    QString error;
    if (!host.loadPlugin("zantrisdk", &error)) {
        std::fprintf(stderr, "cannot load the simulated SDK: %s\n", qPrintable(error));
        return 1;
    }
    auto invoke = [&](const char* method, zv::EncodableValue args) {
        zv::EncodableValue result;
        bool done = false;
        auto r = [&]() -> QCoro::Task<> {
            auto call = host.invokeMethod(QStringLiteral("zantrisdk"), method, std::move(args));
            result = co_await std::move(call);
            done = true;
        }();
        while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // An answer that is not an int32 becomes -999. Only the camera handle is taken from these
        // answers; the other calls are made for their effect.
        return result.isInt32() ? *result.getIf<int32_t>() : -999;
    };
    invoke("discoverCameraDevices", {});
    const int32_t handle = invoke("initializeCameraDevice", 0);
    invoke("openCamera", handle);
    while (opened == 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    std::printf("format   frames/s (format 60)   CPU ms/frame\n");
    for (std::size_t i = 0; i < std::size(formats); ++i) {
        // The format is chosen before streaming starts, and the previous turn has stopped its
        // stream by then.
        invoke("setFormat", zv::EncodableList{handle, static_cast<int32_t>(i)});
        invoke("startStreaming", handle);
        zv::LocalCameraStreamRequest request{zv::LocalCameraStreamKey::main("/dev/video0"),
                                             -1,
                                             "/dev/video0",
                                             1000,
                                             handle,
                                             1920,
                                             1080,
                                             formats[i].code,
                                             false,
                                             false};
        zv::LocalCameraBaseStreamWorker worker(request, [] {});
        int frames = 0;
        QObject::connect(
            &worker, &zv::LocalCameraStreamWorker::streamEvent,
            [&](const std::shared_ptr<const zv::LocalCameraStreamEvent>& e) {
                // Events arrive through their base type. Those that are not frames are skipped
                // here, and the next cast lets only regular packets be counted.
                auto* f = dynamic_cast<const zv::LocalCameraStreamFrameEvent*>(e.get());
                if (!f) return;
                if (auto* p = dynamic_cast<const zv::LocalCameraRegularFramePacket*>(&f->packet())) {
                    ++frames;
                    // Nothing here takes the frame over, so its buffer is given back as soon as it
                    // is counted.
                    p->bufferLease().releaseIfUnconsumed();
                }
            });
        run(worker.start());
        pump(300);  // the first MJPG pictures are encoded now
        // Frames and CPU time are both noted after the warm-up, and only what is added to them
        // later counts. With 18 frames now and 138 at the end, 120 are counted, which is 60.0
        // frames/s over 2.0 s.
        const int warm = frames;
        const double cpu0 = cpuSeconds();
        QElapsedTimer clock;
        clock.start();
        pump(2000);
        const int counted = frames - warm;
        // The elapsed time is measured, not assumed to be 2000 ms, because the event loop may
        // return late.
        const double seconds = clock.elapsed() / 1000.0;
        // Read before the worker is stopped, so the cost of stopping is not charged to the frames.
        const double cpu = cpuSeconds() - cpu0;
        // The worker ends before the camera's stream does, so it is not left grabbing from a
        // stopped stream.
        run(worker.stop());
        invoke("stopStreaming", handle);
        // Without any counted frame the CPU figure prints as 0.00, which avoids a division by
        // zero. Otherwise 0.5 s of CPU over 120 frames gives 4.17 ms each.
        std::printf("%-8s %8.1f               %8.2f\n", formats[i].name, counted / seconds,
                    counted ? cpu * 1000 / counted : 0.0);
    }
    host.shutdown();
    return 0;
}
