// The main window streaming the simulated 1080p30 YUY2 camera against gst-launch-1.0 showing the
// same frames (written to raw files first) with ximagesink, under the same X server, one after the
// other in one run: the process CPU (share of one core) and resident memory of each over the
// measured time. The peer is skipped with a note when GStreamer's tools are not installed.
//
//   xvfb-run -a window_stream_bench [--seconds S (20)] [--warm-up S (3)]
//
// The window is the real program, started through its own start-up code in a fresh process with a
// private HOME; the first camera is chosen and played as soon as the window allows.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "app/run_application.h"
#include "app/windowing/data/services/app_main_window.h"
#include "core/platform/display_check.h"
#include "embedder/encodable_value.h"
#include "embedder/plugin_host.h"
#include "play_first_camera.h"

namespace {

// Marks the second role of this executable: the parent sets it in the environment of the copy it
// starts, and main then turns to windowRun instead of measuring.
const char* const kChildEnv = "ZV_WINDOW_STREAM_CHILD";
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFps = 30;
constexpr int kYuy2 = 1;
// One second of the camera's pictures, shown again and again by the peer.
constexpr int kPeerFrames = kFps;

// The child: the real program, the first camera chosen (on the selection dialog) and played;
// "playing" on stdout once its first frame is drawn. It ends when its standard input closes.
int windowRun(int argc, char** argv) {
    // Declared outside the hook because the hook only creates it, while the frame callback and the
    // stdin timer use it later, during the event loop. Both lambdas hold it by reference, so it
    // has to stay in this frame until runApplication returns.
    std::unique_ptr<zv::bench::FirstCameraPlayer> player;
    zv::AppRunHooks hooks;
    hooks.beforeLoop = [&](zv::AppMainWindow& window, zv::ProviderContainer& container) {
        player = std::make_unique<zv::bench::FirstCameraPlayer>(window, container, false, [] {
            // The leading newline ends any unfinished line of other output, since the parent
            // compares whole lines with "playing". The flush is needed because stdout is a pipe
            // here and would otherwise keep the word in its buffer until the parent's deadline
            // passes.
            std::printf("\nplaying\n");
            std::fflush(stdout);
        });
        // The parent closes our standard input when it has measured.
        auto* stdinWatch = new QTimer(&window);
        stdinWatch->setInterval(100);
        QObject::connect(stdinWatch, &QTimer::timeout, &window, [&window, &player] {
            // A zero timeout keeps the poll from blocking the window's thread. A closed pipe also
            // makes poll return 1, and read then gives 0, which starts the shutdown; a byte that
            // does arrive is read and dropped.
            pollfd in{STDIN_FILENO, POLLIN, 0};
            char c = 0;
            if (::poll(&in, 1, 0) == 1 && ::read(STDIN_FILENO, &c, 1) <= 0) {
                // The player was built on references to the window and the container, so it goes
                // before the window starts to close.
                player.reset();
                window.close();
            }
        });
        stdinWatch->start();
    };
    return zv::runApplication(argc, argv, hooks);
}

// The CPU time counts from the start of the process, so only the difference of two samples means
// anything; the memory is the value at that moment.
struct Sample {
    double cpuSeconds = 0;
    double residentMiB = 0;
};

// The process's CPU time (all threads) and resident memory, from /proc.
std::optional<Sample> sampleOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    // A process that has ended and been reaped has no /proc entry, so a failed open is how its end
    // shows up here.
    if (!stat.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray line = stat.readAll();
    // Fields after the command name, which may hold spaces: utime and stime are the 12th and 13th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return std::nullopt;
    Sample s;
    // The kernel counts in clock ticks: with 100 ticks per second, 250 user and 50 system ticks
    // make 3.0 s.
    s.cpuSeconds =
        (fields[11].toDouble() + fields[12].toDouble()) / static_cast<double>(sysconf(_SC_CLK_TCK));
    for (const QByteArray& l : status.readAll().split('\n')) {
        // For "VmRSS:   204800 kB" the cut and trim leave "204800 kB", whose first word divided by
        // 1024 gives 200 MiB. Without such a line the value stays 0.
        if (l.startsWith("VmRSS:")) s.residentMiB = l.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return s;
}

// 100 percent is one core fully used, so a process with several busy threads can exceed it.
struct Figures {
    double cpuPercent = 0;
    double meanMiB = 0;
    double maxMiB = 0;
};

// Waits in an event loop rather than sleeping, so that QProcess can notice meanwhile that its
// process has ended; measure relies on this when it checks the state.
void waitMs(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Samples the running process every second over the measured time.
std::optional<Figures> measure(QProcess& process, int seconds) {
    const auto first = sampleOf(process.processId());
    if (!first) return std::nullopt;
    const auto start = std::chrono::steady_clock::now();
    Figures f;
    Sample last = *first;
    for (int i = 0; i < seconds; ++i) {
        waitMs(1000);
        const auto s = sampleOf(process.processId());
        // Ending during the measurement voids all of it: no figures are returned for a shorter
        // time.
        if (!s || process.state() != QProcess::Running) return std::nullopt;
        last = *s;
        // Each sample adds its share of the mean: 200 and 220 MiB over 2 seconds add 100 and 110,
        // giving 210. The caller keeps seconds at 1 or more, so the division holds.
        f.meanMiB += s->residentMiB / seconds;
        f.maxMiB = std::max(f.maxMiB, s->residentMiB);
    }
    // The real elapsed time is used because each round takes a little over a second with the
    // reading of /proc. 6 s of CPU time over 20 s of wall time gives 30 percent.
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    f.cpuPercent = 100.0 * (last.cpuSeconds - first->cpuSeconds) / wall;
    return f;
}

void print(const char* who, const Figures& f) {
    std::printf("%-44s | %6.1f %% of a core | resident mean %6.1f MiB, max %6.1f MiB\n", who, f.cpuPercent,
                f.meanMiB, f.maxMiB);
    std::fflush(stdout);
}

// Lets plain sequential code wait for a coroutine: it handles events until the task has delivered
// its value, so callbacks from the plugin can run in the meantime.
template <class T>
T runToEnd(QCoro::Task<T>&& task) {
    std::optional<T> value;
    // The lambda captures nothing and takes the task by value, so the task lives in the
    // coroutine's own frame. The pointer to the local value stays valid because the function does
    // not return before it is filled.
    auto runner = [](QCoro::Task<T> t, std::optional<T>* out) -> QCoro::Task<> {
        out->emplace(co_await std::move(t));
    };
    auto running = runner(std::move(task), &value);
    while (!value) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return *value;
}

// One second of the simulated camera's pictures as raw YUY2 files frame00.yuv, frame01.yuv, ...
bool writePeerFrames(const QString& dir) {
    zv::PluginHost host;
    QString error;
    if (!host.loadPlugin(QStringLiteral("zantrisdk"), &error)) {
        std::fprintf(stderr, "window_stream_bench: %s\n", qPrintable(error));
        return false;
    }
    using GrabFn = std::uint8_t* (*)(int, int*, int, int, int, int);
    using FreeFn = void (*)(std::uint8_t*);
    auto grab =
        reinterpret_cast<GrabFn>(host.resolveSymbol(QStringLiteral("zantrisdk"), "getImageFromCamera"));
    auto release =
        reinterpret_cast<FreeFn>(host.resolveSymbol(QStringLiteral("zantrisdk"), "freeImageBuffer"));
    if (!grab || !release) return false;
    const QString sdk = QStringLiteral("zantrisdk");
    bool opened = false;
    // Installed before openCamera is called, so that the completion message cannot arrive unheard.
    // The reply to openCamera is not taken as the camera being open; the loop after it waits for
    // this flag.
    host.setMethodCallHandler(sdk, [&opened](zv::MethodCall call) -> QCoro::Task<zv::EncodableValue> {
        if (call.method_name() == "onOperationComplete") opened = true;
        co_return zv::EncodableValue();
    });
    runToEnd(host.invokeMethod(sdk, QStringLiteral("discoverCameraDevices"), {}));
    const zv::EncodableValue handleValue = runToEnd(host.invokeMethod(
        sdk, QStringLiteral("initializeCameraDevice"), zv::EncodableValue(std::int32_t(0))));
    const int handle = handleValue.isInt32() ? *handleValue.getIf<std::int32_t>() : -1;
    runToEnd(host.invokeMethod(sdk, QStringLiteral("openCamera"), zv::EncodableValue(std::int32_t(handle))));
    while (!opened) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    runToEnd(host.invokeMethod(sdk, QStringLiteral("setFormat"),
                               zv::EncodableList{std::int32_t(handle), std::int32_t(0)}));
    runToEnd(
        host.invokeMethod(sdk, QStringLiteral("startStreaming"), zv::EncodableValue(std::int32_t(handle))));
    bool ok = true;
    for (int i = 0; i < kPeerFrames && ok; ++i) {
        int size = 0;
        std::uint8_t* frame = grab(handle, &size, 1000, kYuy2, kWidth, kHeight);
        // YUY2 takes two bytes per pixel, so a full picture is 1920 * 1080 * 2 = 4147200 bytes.
        // The peer cuts the files by that size alone, so any other length ends the writing as a
        // failure.
        if (!frame || size != kWidth * kHeight * 2) {
            ok = false;
            break;
        }
        // The number is padded to two digits, so picture 7 becomes frame07.yuv, matching the
        // frame%02d.yuv pattern given to the peer.
        QFile file(QStringLiteral("%1/frame%2.yuv").arg(dir).arg(i, 2, 10, QLatin1Char('0')));
        ok =
            file.open(QIODevice::WriteOnly) && file.write(reinterpret_cast<const char*>(frame), size) == size;
        // The buffer came from the plugin and goes back through the plugin's own function, also
        // when the file could not be written.
        release(frame);
    }
    runToEnd(
        host.invokeMethod(sdk, QStringLiteral("stopStreaming"), zv::EncodableValue(std::int32_t(handle))));
    host.shutdown();
    return ok;
}

}  // namespace

// Returns 0 on success and also when only the peer is missing, 1 when a stage fails and 2 without
// a display.
int main(int argc, char** argv) {
    if (zv::asksForUsage(argc, argv)) {
        std::fputs(
            "usage: window_stream_bench [--seconds S (20)] [--warm-up S (3)]\n"
            "Measures the main window streaming the simulated 1080p30 YUY2 camera (process CPU and\n"
            "resident memory over S seconds, after the first frame and the warm-up), then\n"
            "gst-launch-1.0 showing one second of the same frames from raw files with ximagesink\n"
            "under the same X server (skipped with a note when GStreamer's tools are absent).\n"
            "It needs a display: run it as xvfb-run -a window_stream_bench.\n",
            stdout);
        return 0;
    }
    // The child leaves here, before this process's own QCoreApplication is created further down.
    if (std::getenv(kChildEnv)) return windowRun(argc, argv);
    int seconds = 20;
    int warmUp = 3;
    // The loop stops one short of the end so that an option has a value after it; a last option
    // without one is ignored. Text that is not a number reads as 0, which becomes 1 second of
    // measuring or no warm-up.
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--warm-up"))
            warmUp = std::max(0, std::atoi(argv[++i]));
    }
    if (const QString noDisplay = zv::missingDisplayReason(argc, argv); !noDisplay.isEmpty()) {
        std::fprintf(stderr, "window_stream_bench: %s\n", qPrintable(noDisplay));
        return 2;
    }
    // Camera discovery probes stay on loopback.
    if (!qEnvironmentVariableIsSet("ZV_BRALIX_DISCOVERY_TARGETS"))
        qputenv("ZV_BRALIX_DISCOVERY_TARGETS", "127.0.0.1");
    QCoreApplication app(argc, argv);
    // Holds the scenario and later the raw frames. It is deleted with its contents when main
    // returns, so it must outlive the peer that reads from it.
    QTemporaryDir dir;
    const QString scenario = dir.path() + "/scenario.json";
    {
        // The inner block closes the file, and so writes it out, before its path is handed on.
        QFile file(scenario);
        file.open(QIODevice::WriteOnly);
        file.write(QStringLiteral(R"({"timing": {"openMs": 1}, "cameras": [{"name": "Bench camera",
            "devicePath": "/dev/video0", "formats": [{"width": %1, "height": %2, "framerate": %3, "format": "YUY2"}]}]})")
                       .arg(kWidth)
                       .arg(kHeight)
                       .arg(kFps)
                       .toUtf8());
    }
    // Must be set before the child's environment is copied and before writePeerFrames loads the
    // plugin, so that both see the same scenario.
    qputenv("ZANTRISDK_SIM_CONFIG", scenario.toLocal8Bit());
    std::printf("Streaming the simulated %dx%d YUY2 camera at %d fps; %d s measured after a %d s warm-up\n",
                kWidth, kHeight, kFps, seconds, warmUp);

    // 1. The main window.
    std::optional<Figures> window;
    {
        // Declared before the child so that it is removed after the child object is gone.
        QTemporaryDir home;
        QProcess child;
        // Keeps error output out of the lines searched for "playing", and available for the
        // message if the window fails.
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.setReadChannel(QProcess::StandardOutput);
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            // These would take precedence over HOME and lead the program to the user's real
            // settings and caches.
            env.remove(QString::fromLatin1(var));
        }
        env.insert(QString::fromLatin1(kChildEnv), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        bool playing = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!playing && child.state() != QProcess::NotRunning &&
               std::chrono::steady_clock::now() < deadline) {
            // Waits in short slices so that the loop also notices an ended child or the passed
            // deadline.
            child.waitForReadyRead(100);
            while (child.canReadLine()) playing = playing || child.readLine().trimmed() == "playing";
        }
        if (!playing) {
            std::fprintf(stderr, "window_stream_bench: the window did not show a camera frame\n%s\n",
                         child.readAllStandardError().right(2000).constData());
            child.kill();
            child.waitForFinished();
            return 1;
        }
        waitMs(warmUp * 1000);
        window = measure(child, seconds);
        // This is the end of input that the timer in windowRun looks for. The child then has 30 s
        // to close by itself before it is killed.
        child.closeWriteChannel();
        if (!child.waitForFinished(30000)) child.kill();
        child.waitForFinished();
    }
    if (!window) {
        std::fprintf(stderr, "window_stream_bench: the window ended while it was measured\n");
        return 1;
    }
    print("main window (1188 x 720), simulated camera", *window);

    // 2. The peer.
    const QString gst = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (gst.isEmpty()) {
        std::printf(
            "gst-launch-1.0 is not installed: no peer figures (GStreamer's tools and its X plug-ins "
            "give them)\n");
        return 0;
    }
    // Done only after the window has ended, so that grabbing and writing pictures does not add
    // load while it is measured.
    if (!writePeerFrames(dir.path())) {
        std::fprintf(stderr, "window_stream_bench: the camera's frames could not be written\n");
        return 1;
    }
    QProcess peer;
    peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The raw files carry no header, so format, size and rate are given explicitly. The arg call
    // fills only %1 and leaves %02d for multifilesrc to count with; looping keeps the peer running
    // until it is terminated.
    peer.start(gst, {QStringLiteral("-q"), QStringLiteral("multifilesrc"),
                     QStringLiteral("location=%1/frame%02d.yuv").arg(dir.path()), QStringLiteral("loop=true"),
                     QStringLiteral("!"), QStringLiteral("rawvideoparse"), QStringLiteral("format=yuy2"),
                     QStringLiteral("width=%1").arg(kWidth), QStringLiteral("height=%1").arg(kHeight),
                     QStringLiteral("framerate=%1/1").arg(kFps), QStringLiteral("!"),
                     QStringLiteral("videoconvert"), QStringLiteral("!"), QStringLiteral("ximagesink")});
    if (!peer.waitForStarted(10000)) {
        std::fprintf(stderr, "window_stream_bench: gst-launch-1.0 did not start\n");
        return 1;
    }
    waitMs(warmUp * 1000);
    // Same length and same sampling as for the window, so that the two results can be divided.
    const std::optional<Figures> peerFigures = measure(peer, seconds);
    peer.terminate();
    if (!peer.waitForFinished(5000)) peer.kill();
    peer.waitForFinished();
    if (!peerFigures) {
        std::fprintf(stderr,
                     "window_stream_bench: gst-launch-1.0 ended while it was measured (is ximagesink "
                     "installed?)\n");
        return 1;
    }
    print("gst-launch-1.0, ximagesink (1920 x 1080)", *peerFigures);
    // Above 1 means the window costs more: 30 percent against 20 prints 1.50x. The memory ratio
    // uses the means, not the peaks.
    std::printf("window / peer: CPU %.2fx, resident memory %.2fx\n",
                window->cpuPercent / peerFigures->cpuPercent, window->meanMiB / peerFigures->meanMiB);
    return 0;
}
