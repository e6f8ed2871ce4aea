// Streams a simulated camera through the stream worker, the orchestrator and its sinks into a
// framepost texture shown by a TextureView; with LIBGL_ALWAYS_SOFTWARE=1 into a software-rendered
// view instead.
// The camera is opened by the main session factory and streamed by the main preview stream
// service; --switch-after changes to the camera's other format (half size) as the format panel would,
// --switch-every keeps changing it; --stats-every prints the SDK's buffer counters, the resident
// memory and the open descriptors (for long runs).
//   streaming_demo [--format YUY2|NV12|UYVY] [--size 1280x720] [--fps 30] [--dma] [--screenshot out.png]
//                  [--after ms] [--quit-after ms] [--switch-after ms] [--switch-every ms]
//                  [--stats-every ms]   (--help lists them)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "core/async/async.h"
#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "core/lifecycle/app_cleanup_registry.h"
#include "core/platform/display_check.h"
#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "embedder/texture_view.h"
#include "features/local_camera/data/services/streaming/sinks/callback_frame_sink.h"
#include "features/local_camera/data/services/streaming/sinks/diagnostic_frame_sink.h"
#include "features/local_camera/data/services/streaming/sinks/framepost_frame_sink.h"
#include "features/local_camera/data/services/streaming/sinks/software_render_frame_sink.h"
#include "features/local_camera/di/main_preview_stream_providers.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/di/streaming_providers.h"
#include "features/local_camera/domain/usecases/apply_main_local_camera_stream_format_usecase.h"
#include "features/local_camera/presentation/widgets/software_rendered_camera.h"
#include "features/main_camera/di/local_camera_main_session_providers.h"
#include "features/video_texture/data/services/plugin_video_frame_output.h"
#include "features/video_texture/di/video_texture_providers.h"
#include "frame_stats.h"
#include "framepost/framepost.h"
#include "zantrisdk/zantrisdk_channel.h"

namespace {

// What the command line asked for, with times in milliseconds. A value of -1 means that the switch
// was not given, so 0 remains a valid time. The parser in main() repeats the defaults as text; the
// two sets have to agree.
struct Options {
    QString format = QStringLiteral("YUY2");
    int width = 1280;
    int height = 720;
    int fps = 30;
    bool dma = false;
    QString screenshot;
    int after = 3000;
    int quitAfter = -1;
    int switchAfter = -1;
    int switchEvery = -1;
    int statsEvery = -1;
};

// Resident memory of this process in KiB, from /proc.
long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // "VmRSS:   123456 kB" loses its first six characters and the blanks around the rest,
        // giving "123456 kB"; the part before the blank becomes 123456.
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    // Reached when the file has no such line. The statistics then print -1, the same as for a file
    // that cannot be opened.
    return -1;
}

// Counts the links in the process's descriptor folder. QDir::System is needed because links to
// sockets and pipes lead to no ordinary file and would be left out. Reading the folder takes a
// descriptor too, which can be part of the count, so compare print-outs with each other instead of
// relying on a single number.
qsizetype openDescriptors() {
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
        .size();
}

// Used for the caption only. Any code other than 2 and 3 is shown as YUY2, so an unknown code does
// not stand out here.
QString formatName(int code) {
    switch (code) {
        case 2:
            return QStringLiteral("UYVY");
        case 3:
            return QStringLiteral("NV12");
        default:
            return QStringLiteral("YUY2");
    }
}

}  // namespace

// Owns the provider container and drives one camera through it. run() comes first, switchFormat()
// may follow any number of times, stop() ends the stream while the event loop still runs, and
// dispose() comes after the loop. The coroutines use this object after each suspension, so it must
// outlive them. The two flags keep a format switch and the stop from overlapping.
class Demo : public QObject {
public:
    // Exactly one of view and softwareView is set.
    Demo(std::shared_ptr<zv::PluginHost> host, Options options, QLabel* status, zv::TextureView* view,
         zv::SoftwareRenderedCamera* softwareView)
        : options_(std::move(options)), status_(status), view_(view), softwareView_(softwareView) {
        // The overrides have to be in place before run() reads the first provider.
        container_.overrideWith(zv::pluginHostProvider, host);
        // The demo must not touch the user's saved stream preference.
        container_.overrideWith(
            zv::preferenceStoreProvider,
            std::shared_ptr<zv::PreferenceStore>(std::make_shared<zv::InMemoryPreferenceStore>()));
        // Connects the SDK channel to the host before run() looks for devices through it.
        zv::bindZantriSDKToHost(*host);
    }

    // Acquire the main session, then start the main preview through the preview stream service.
    QCoro::Task<> run() {
        try {
            // The shared pointer keeps the data source alive while the coroutine is suspended.
            auto gateway = container_.readShared(zv::quorbelDeviceDatasourceProvider);
            auto discover = gateway->discoverDevices();
            // The result is not used: the camera is addressed by its fixed path in the next step.
            co_await std::move(discover);
            auto acquire = container_.read(zv::localCameraMainSessionFactoryProvider)
                               .acquireMainSession({QStringLiteral("Demo camera"), devicePath_, 0,
                                                    QStringLiteral("Demo camera (/dev/video0)")});
            // The right-hand side is evaluated first, so the session is stored only when it has
            // been acquired. If that throws, the store keeps what it had and the preview is not
            // started.
            container_.read(zv::localCameraMainSessionStoreProvider).mainLocalSession =
                co_await std::move(acquire);
            // Comes after the session is stored, since startPreview() reads it from there.
            auto starting = startPreview();
            co_await std::move(starting);
        } catch (const std::exception& e) {
            fail(e);
        }
    }

    // Applies the camera's other format: stop, set, health check, restart. A switch asked for while
    // one runs is skipped.
    QCoro::Task<> switchFormat() {
        // The second test keeps a late timer tick from restarting the preview once stop() has
        // begun.
        if (switching_ || stopping_) co_return;
        switching_ = true;
        // Clears the flag on every way out, the early co_return and exceptions included. A flag
        // left set would block later switches and make stop() wait for ever.
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{switching_};
        // Counts the switches begun, so one that fails or finds no session is in the printed
        // number too.
        ++switches_;
        try {
            const auto& store = container_.read(zv::localCameraMainSessionStoreProvider);
            // Before run() has acquired the camera there is nothing to switch, so a very short
            // --switch-after has no effect.
            if (!store.mainLocalSession) co_return;
            // Index 0 is the full size and 1 the half size, in the order main() writes them to the
            // scenario. With nothing selected yet, 0 is assumed and the switch goes to 1; the next
            // one goes back to 0.
            const int current = store.mainLocalSession->camera().selectedFormatIndex().value_or(0);
            // The use case is given its stop and start steps as callbacks. The restart goes
            // through startPreview(), so the sinks, the texture id and the caption are all renewed
            // for the new size.
            zv::ApplyMainLocalCameraStreamFormatUseCase apply(
                container_.read(zv::eventBusProvider),
                container_.read(zv::localCameraMainSessionStoreProvider),
                container_.read(zv::quorbelDeviceDatasourceProvider),
                container_.read(zv::localCameraStreamOrchestratorProvider),
                [this](QString path) -> QCoro::Task<> {
                    auto stopping = service().stop(path, zv::LocalCameraStreamStopReason::formatChanged);
                    co_await std::move(stopping);
                },
                [this]() -> QCoro::Task<> {
                    auto starting = startPreview();
                    co_await std::move(starting);
                });
            auto applying = apply.call(current == 0 ? 1 : 0);
            co_await std::move(applying);
        } catch (const std::exception& e) {
            fail(e);
        }
    }

    // Stops the preview as a user would, then runs the exit clean-up that releases the camera.
    QCoro::Task<> stop() {
        // Set before the wait below, so that no further switch can begin while this one is
        // awaited. With --switch-every the wait could otherwise go on through several switches.
        stopping_ = true;
        // A switch under way restarts the preview: the stop comes after it.
        while (switching_) {
            // The pause returns to the event loop, which the running switch needs to get finished.
            auto pause = zv::delay(10);
            co_await std::move(pause);
        }
        try {
            auto stopping = service().stop(devicePath_, zv::LocalCameraStreamStopReason::userRequested);
            co_await std::move(stopping);
        } catch (const std::exception& e) {
            fail(e);
        }
        // Outside the try block, so that the camera is released even when stopping the preview
        // failed.
        auto cleanup = container_.read(zv::appCleanupRegistryProvider).cleanup();
        co_await std::move(cleanup);
    }

    // Separate from the destructor, so that main() can take the providers down while the plug-ins
    // are still loaded.
    void dispose() { container_.disposeAll(); }
    int switches() const { return switches_; }

private:
    zv::MainLocalPreviewStreamService& service() {
        return container_.read(zv::mainLocalPreviewStreamServiceProvider);
    }

    // Starts the stream with a fresh set of sinks, then describes it in the status line. Both the
    // first start and every format switch come through here; errors are left to the caller, which
    // reports them through fail().
    QCoro::Task<> startPreview() {
        QLabel* status = status_;
        // The callbacks below are made before the camera's name and size are known. They share
        // this string and read it at each report, so they pick up the text filled in after the
        // start. Each start has its own caption.
        auto caption = std::make_shared<QString>();
        auto sinkBuilder = [this, status, caption](const zv::MainLocalPreviewStreamSinkContext& context) {
            // The diagnostic and callback sinks are part of every stream; only the middle one,
            // which carries the picture, depends on how the service decided to render.
            return zv::LocalCameraFrameSinkList{
                std::make_shared<zv::DiagnosticFrameSink>(), outputSink(context.softwareRendering),
                std::make_shared<zv::CallbackFrameSink>(
                    [status, caption](int, int code) {
                        status->setText(*caption + QStringLiteral(" - stream error %1").arg(code));
                    },
                    [status, caption](int, double fps) {
                        // One decimal is shown: 29.97 is appended to the caption as " - 30.0 fps".
                        status->setText(*caption + QStringLiteral(" - %1 fps").arg(fps, 0, 'f', 1));
                    })};
        };
        auto starting = service().start(sinkBuilder, devicePath_);
        const zv::StartedMainLocalPreviewStream started = co_await std::move(starting);
        QString target = QStringLiteral("software view");
        // Done after the start, because the id is looked up for the stream now running. Without a
        // registered texture the view gets -1, the value it was created with.
        if (view_) {
            const auto textureId =
                container_.read(zv::videoTextureRegistryProvider).textureIdFor(devicePath_);
            view_->setTextureId(textureId.value_or(-1));
            target = QStringLiteral("texture %1").arg(textureId.value_or(-1));
        }
        bool dma = false;
        // The policy is resolved here for the caption alone. Without a session the text says
        // "regular".
        if (const auto& main = container_.read(zv::localCameraMainSessionStoreProvider).mainLocalSession) {
            dma =
                container_.read(zv::localCameraStreamPolicyProvider).resolve(main->camera()).preferDmaBuffer;
        }
        *caption = QStringLiteral("%1: %2x%3 %4, %5 frames, %6")
                       .arg(started.cameraName)
                       .arg(started.width)
                       .arg(started.height)
                       .arg(formatName(started.pixelFormat))
                       .arg(dma ? QStringLiteral("DMA") : QStringLiteral("regular"))
                       .arg(target);
        // With the default switches this reads like "Demo camera: 1280x720 YUY2, regular frames,
        // texture 7", and the frame rate is added to it later.
        status->setText(*caption);
    }

    // Reports on the status line and on stderr, and does not end the program: the window stays up
    // with the message.
    void fail(const std::exception& e) {
        status_->setText(QStringLiteral("Failed: ") + zv::errorText(e));
        std::fprintf(stderr, "streaming_demo: %s\n", qPrintable(zv::errorText(e)));
    }

    // Chooses where the pictures go. The software view is used only when the service asks for
    // software rendering and main() has made such a view; in all other cases the frames go to the
    // texture output.
    std::shared_ptr<zv::LocalCameraFrameSink> outputSink(bool softwareRendering) {
        if (!softwareRendering || !softwareView_) {
            return std::make_shared<zv::FramepostFrameSink>(container_.read(zv::videoFrameOutputProvider));
        }
        // Only the latest frame matters: the view drops frames that arrive while it is decoding.
        QPointer<zv::SoftwareRenderedCamera> view(softwareView_);
        // The sink can outlive the widget, hence the guarded pointer. The byte array is shared
        // with the queued call, so the frame's data stays valid until it is shown.
        return std::make_shared<zv::SoftwareRenderFrameSink>(
            [view](int, QByteArray bytes, int width, int height, int format, double) -> QCoro::Task<> {
                if (view) {
                    // Runs setFrame() in the view's own thread, directly or queued as the calling
                    // thread requires. The view is tested again inside because it may be gone by
                    // the time a queued call runs.
                    QMetaObject::invokeMethod(view.data(), [view, bytes, width, height, format] {
                        if (view)
                            view->setFrame(bytes, width, height, zv::localCameraImageFormatFromValue(format));
                    });
                }
                // Finishes without waiting for the picture to be drawn, so a slow view does not
                // hold up the stream.
                co_return;
            });
    }

    // Has to be the same path as "devicePath" in the scenario written by main(). It is also the
    // key for stopping the stream and for finding its texture.
    const QString devicePath_ = QStringLiteral("/dev/video0");
    Options options_;
    QLabel* status_;
    zv::TextureView* view_;
    zv::SoftwareRenderedCamera* softwareView_;
    zv::ProviderContainer container_;
    // True from the start of switchFormat() until it returns, across all its suspensions; stop()
    // waits for it to clear.
    bool switching_ = false;
    bool stopping_ = false;
    int switches_ = 0;
};

// Quits only after the camera has been released, because the clean-up is asynchronous and needs
// the event loop. The references stay valid meanwhile, since main() is still inside exec().
QCoro::Task<> stopAndQuit(Demo& demo, bool& stopped) {
    auto stopping = demo.stop();
    co_await std::move(stopping);
    stopped = true;
    QCoreApplication::quit();
}

// The order matters. The scenario and the environment are written before the plug-ins load, and
// the window exists before the Demo that draws into it. After the event loop everything is taken
// down from the user of a thing to its provider: timers, Demo, framepost, host.
int main(int argc, char** argv) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Streams a simulated camera into a texture view, or into the software-rendered view when\n"
        "LIBGL_ALWAYS_SOFTWARE=1; the status line shows the frame rate."));
    parser.addHelpOption();
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("Pixel format: YUY2 (default), UYVY or NV12."),
                                    QStringLiteral("name"), QStringLiteral("YUY2"));
    const QCommandLineOption size(QStringLiteral("size"),
                                  QStringLiteral("Frame size, width x height (default 1280x720)."),
                                  QStringLiteral("WxH"), QStringLiteral("1280x720"));
    const QCommandLineOption fps(QStringLiteral("fps"),
                                 QStringLiteral("The camera's frame rate (default 30)."), QStringLiteral("n"),
                                 QStringLiteral("30"));
    const QCommandLineOption dma(QStringLiteral("dma"), QStringLiteral("Stream DMA-buffer frames."));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save a picture of the window, then stop and quit."),
                                        QStringLiteral("png"));
    const QCommandLineOption after(QStringLiteral("after"),
                                   QStringLiteral("When to take the screenshot (default 3000)."),
                                   QStringLiteral("ms"), QStringLiteral("3000"));
    const QCommandLineOption quitAfter(
        QStringLiteral("quit-after"), QStringLiteral("Stop and quit after this time."), QStringLiteral("ms"));
    const QCommandLineOption switchAfter(
        QStringLiteral("switch-after"),
        QStringLiteral("Change to the camera's other (half-size) format after this time."),
        QStringLiteral("ms"));
    const QCommandLineOption switchEvery(
        QStringLiteral("switch-every"),
        QStringLiteral("Change between the camera's two formats again and again, at this interval."),
        QStringLiteral("ms"));
    const QCommandLineOption statsEvery(
        QStringLiteral("stats-every"),
        QStringLiteral(
            "Print the SDK's frame counters, resident memory and open descriptors at this interval "
            "and once after the exit clean-up."),
        QStringLiteral("ms"));
    parser.addOptions(
        {format, size, fps, dma, screenshot, after, quitAfter, switchAfter, switchEvery, statsEvery});
    // --help is answered before the window system starts, so that it works without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "--help-all") == 0 ||
            std::strcmp(argv[i], "-h") == 0) {
            QCoreApplication help(argc, argv);
            parser.process(help);  // prints the switches and ends the program
        }
    }
    if (const QString noDisplay = zv::missingDisplayReason(argc, argv); !noDisplay.isEmpty()) {
        std::fprintf(stderr, "streaming_demo: %s\n", qPrintable(noDisplay));
        return 1;
    }
    QApplication app(argc, argv);
    // Ends the program with a message when an unknown switch is given.
    parser.process(app);
    Options options;
    // Lets the format be typed in lower case: "nv12" reaches the scenario as "NV12".
    options.format = parser.value(format).toUpper();
    // "1280x720" is cut at the x into 1280 and 720. A part that is missing or not a number becomes
    // 0.
    options.width = parser.value(size).section('x', 0, 0).toInt();
    options.height = parser.value(size).section('x', 1, 1).toInt();
    // A rate of 0, or one that is not a number, becomes 1.
    options.fps = std::max(1, parser.value(fps).toInt());
    options.dma = parser.isSet(dma);
    options.screenshot = parser.value(screenshot);
    options.after = parser.value(after).toInt();
    // Read only when given, so that -1 keeps its meaning; --quit-after 0 stops as soon as the
    // event loop runs.
    if (parser.isSet(quitAfter)) options.quitAfter = parser.value(quitAfter).toInt();
    if (parser.isSet(switchAfter)) options.switchAfter = parser.value(switchAfter).toInt();
    // At least 1, because a timer with interval 0 fires on every pass of the event loop. A value
    // of 0 therefore means every millisecond, not "off".
    if (parser.isSet(switchEvery)) options.switchEvery = std::max(1, parser.value(switchEvery).toInt());
    if (parser.isSet(statsEvery)) options.statsEvery = std::max(1, parser.value(statsEvery).toInt());
    // The stream policy reads the frame mode from the environment at every start.
    if (options.dma) ::setenv("QZ_CAMERA_DMA_MODE", "dma", 1);

    // One simulated camera offering the chosen format at full and half size; the simulated SDK draws
    // its moving pattern.
    QTemporaryDir dir;
    // The folder is deleted at the end of main(), after the plug-ins have been shut down.
    const QString scenario = dir.path() + "/scenario.json";
    {
        // The inner block closes the file, which writes out its contents before the plug-in is
        // loaded.
        QFile file(scenario);
        file.open(QIODevice::WriteOnly);
        // Each arg() fills the lowest marker left, so the calls must follow the numbering; %3 and
        // %6 appear twice because both formats share the pixel format and rate. The half size is
        // rounded down to an even number: 720 gives 360, while 562 gives 281 and then 280.
        file.write(QStringLiteral(R"({"timing": {"openMs": 1}, "cameras": [{"name": "Demo camera",
            "devicePath": "/dev/video0", "formats": [{"width": %1, "height": %2, "framerate": %6, "format": "%3"},
            {"width": %4, "height": %5, "framerate": %6, "format": "%3"}]}]})")
                       .arg(options.width)
                       .arg(options.height)
                       .arg(options.format)
                       .arg(options.width / 2 / 2 * 2)
                       .arg(options.height / 2 / 2 * 2)
                       .arg(options.fps)
                       .toUtf8());
    }
    ::setenv("ZANTRISDK_SIM_CONFIG", scenario.toLocal8Bit().constData(), 1);

    auto host = std::make_shared<zv::PluginHost>();
    QString error;
    const bool software = qgetenv("LIBGL_ALWAYS_SOFTWARE") == "1";
    // The preview always holds a texture, also when frames are painted in software.
    if (!host->loadPlugin("zantrisdk", &error) || !host->loadPlugin("framepost", &error)) {
        std::fprintf(stderr, "cannot load the plug-ins: %s\n", qPrintable(error));
        return 1;
    }
    // A plain pointer is handed over here, which is why it is cleared again before the host shuts
    // down.
    zv::Framepost::useHost(host.get());

    QWidget window;
    window.setWindowTitle("Simulated camera stream");
    window.setStyleSheet("background: #20242a; color: white;");
    auto* layout = new QVBoxLayout(&window);
    auto* status = new QLabel("Opening the camera...", &window);
    // Camera names and error texts are shown as they are, even if they contain something that
    // looks like markup.
    status->setTextFormat(Qt::PlainText);
    layout->addWidget(status);
    zv::TextureView* view = nullptr;
    zv::SoftwareRenderedCamera* softwareView = nullptr;
    // Counts the pictures the software view has shown. The texture view keeps such a count itself.
    int softwareFrames = 0;
    if (software) {
        // One black pixel until the first frame arrives.
        softwareView = new zv::SoftwareRenderedCamera(
            QByteArray(4, '\0'), 1, 1, zv::LocalCameraImageFormat::rgba, Qt::KeepAspectRatio, std::nullopt,
            zv::LocalCameraFrameDecoder::instance(), &window);
        QObject::connect(softwareView, &zv::SoftwareRenderedCamera::imageChanged,
                         [&softwareFrames] { ++softwareFrames; });
        layout->addWidget(softwareView, 1);
    } else {
        // There is no texture yet; startPreview() sets the id once the stream runs.
        view = new zv::TextureView(host->textures(), -1, &window);
        layout->addWidget(view, 1);
    }
    window.resize(960, 600);
    window.show();

    Demo demo(host, options, status, view, softwareView);
    // The coroutine runs at once up to its first suspension, and the rest follows inside the event
    // loop.
    auto running = demo.run();
    if (options.switchAfter >= 0) QTimer::singleShot(options.switchAfter, [&demo] { demo.switchFormat(); });
    QTimer switchTimer;
    if (options.switchEvery > 0) {
        QObject::connect(&switchTimer, &QTimer::timeout, [&demo] { demo.switchFormat(); });
        switchTimer.start(options.switchEvery);
    }
    // Null when the loaded SDK plug-in does not export this function. The statistics then show
    // zeros for the counters, while memory and descriptors are still measured.
    const auto frameStats = reinterpret_cast<ZantrisdkSimFrameStatsFn>(
        host->resolveSymbol("zantrisdk", "zantrisdk_sim_frame_stats"));
    QElapsedTimer sinceStart;
    sinceStart.start();
    auto printStats = [&](const char* when) {
        ZantrisdkSimFrameStats s{};
        if (frameStats) frameStats(&s);
        // The time is in seconds with one decimal: 12345 ms is printed as 12.3.
        std::printf(
            "%s %7.1f s: %d switches; descriptors handed out %lld, given back %lld, closed instead %lld, "
            "live %lld, unknown releases %lld; buffers handed out %lld, freed %lld, live %lld; "
            "RSS %ld KiB, %lld open descriptors\n",
            when, sinceStart.elapsed() / 1000.0, demo.switches(), (long long)s.fdsHandedOut,
            (long long)s.fdsReleased, (long long)s.fdsClosedByConsumer, (long long)s.liveFds,
            (long long)s.unknownFdReleases, (long long)s.buffersHandedOut, (long long)s.buffersFreed,
            (long long)s.liveBuffers, residentKiB(), (long long)openDescriptors());
        // Output to a file or pipe is held back in a buffer; flushing lets a long run be followed
        // line by line.
        std::fflush(stdout);
    };
    QTimer statsTimer;
    if (options.statsEvery > 0) {
        QObject::connect(&statsTimer, &QTimer::timeout, [&] { printStats("stats"); });
        statsTimer.start(options.statsEvery);
    }

    bool stopped = false;
    // Starts the stop from a fresh pass of the event loop, not from within the handler that asked
    // for it.
    auto finish = [&] { QTimer::singleShot(0, [&] { stopAndQuit(demo, stopped); }); };
    if (!options.screenshot.isEmpty()) {
        // The drawing rate over the last two seconds before the picture.
        auto drawn = [&] { return view ? view->framesDrawn() : softwareFrames; };
        int drawnBefore = 0;
        QElapsedTimer sinceBefore;
        // With --after 3000 the count begins at 1000 ms. With less than 2000 it begins at once and
        // covers the shorter time.
        QTimer::singleShot(std::max(0, options.after - 2000), [&] {
            drawnBefore = drawn();
            sinceBefore.start();
        });
        QTimer::singleShot(options.after, [&] {
            window.grab().save(options.screenshot);
            // 60 pictures in 2000 ms give 30.0 per second. If the first count has not been taken,
            // the timer is invalid and the rate is 0; the lower limit of 1 ms avoids a division by
            // zero.
            const double drawnPerSecond =
                sinceBefore.isValid()
                    ? (drawn() - drawnBefore) * 1000.0 / std::max<qint64>(1, sinceBefore.elapsed())
                    : 0;
            std::printf("screenshot %s, %d frames drawn, %.1f drawn per second; %s\n",
                        qPrintable(options.screenshot), drawn(), drawnPerSecond, qPrintable(status->text()));
            std::fflush(stdout);
            // When --quit-after is given, that timer ends the run, so the stop is not started
            // twice.
            if (options.quitAfter < 0) finish();
        });
    }
    if (options.quitAfter >= 0) QTimer::singleShot(options.quitAfter, finish);
    const int rc = app.exec();
    // The switch timer's handler uses the demo's providers, so it is stopped before they are
    // disposed of.
    switchTimer.stop();
    statsTimer.stop();
    // Calls into the SDK plug-in, so it has to come before the host is shut down.
    if (options.statsEvery > 0) printStats("final");
    // The providers may still hold things that belong to the plug-ins, so they go first. Then
    // framepost lets go of the host, and the host shuts down last.
    demo.dispose();
    zv::Framepost::useHost(nullptr);
    host->shutdown();
    return rc;
}
