// Plays the simulated Bralix camera's RTSP stream through the framepost stand-in for a while and
// prints decoded frames per second against the camera's rate and the decoding worker's CPU time
// per frame. The camera runs in this process on 127.0.0.2; its encoder uses other threads.
//
//   rtsp_playback_bench [--seconds 10] [--width 1920] [--height 1080] [--fps 30] [--codec h264]
//                       [--out-width W] [--out-height H]
#include <cstdio>
#include <exception>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "bralix_camera_sim.h"
#include "core/errors/app_errors.h"
#include "embedder/plugin_host.h"
#include "framepost/framepost.h"
#include "rtsp_video_server.h"
#include "sim_camera.h"

using namespace zv;

namespace {

void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs a task on the event loop; its error text, or empty.
QString run(QCoro::Task<> task) {
    bool done = false;
    QString error;
    auto runner = [](QCoro::Task<> t, bool* d, QString* e) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (const AppError& x) {
            *e = x.toText();
        } catch (const std::exception& x) {
            *e = QString::fromUtf8(x.what());
        }
        *d = true;
    };
    auto running = runner(std::move(task), &done, &error);
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return error;
}

QCoro::Task<> createTexture(int cameraId, int width, int height) {
    auto creating = Framepost::createTextureForCamera(cameraId, width, height);
    const std::int64_t id = co_await std::move(creating);
    if (id <= 0) throw StateError(QStringLiteral("no texture"));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"seconds", "Seconds to play.", "n", "10"},
                       {"width", "Camera width.", "px", "1920"},
                       {"height", "Camera height.", "px", "1080"},
                       {"fps", "Camera frame rate.", "n", "30"},
                       {"codec", "h264 or mjpeg.", "name", "h264"},
                       {"out-width", "Decoded width (default: the camera's).", "px", "0"},
                       {"out-height", "Decoded height (default: the camera's).", "px", "0"}});
    parser.setApplicationDescription(QStringLiteral(
        "Plays the simulated Bralix camera's RTSP stream (in this process, on 127.0.0.2) through the "
        "video output stand-in and prints decoded frames per second against the camera's rate and the "
        "decoding worker's CPU time per frame."));
    parser.addHelpOption();
    parser.process(app);
    const int seconds = parser.value("seconds").toInt();
    const bralixsim::StreamFormat format{QStringLiteral("NV12"), parser.value("width").toInt(),
                                         parser.value("height").toInt(), parser.value("fps").toInt()};
    const int outWidth =
        parser.value("out-width").toInt() > 0 ? parser.value("out-width").toInt() : format.width;
    const int outHeight =
        parser.value("out-height").toInt() > 0 ? parser.value("out-height").toInt() : format.height;

    bralixsim::BralixCameraSim sim;
    sim.setUdpEndpoint(QStringLiteral("127.0.0.1"), 0);
    bralixsim::CameraConfig config;
    config.address = QStringLiteral("127.0.0.2");
    bralixsim::SimCamera* camera = sim.addCamera(config);
    QString error;
    if (!camera || !sim.start(&error)) {
        std::fprintf(stderr, "camera: %s\n", qPrintable(error));
        return 1;
    }
    camera->state().formats.append(format);
    camera->state().selectedFormat = format;
    camera->state().selectedCodec = parser.value("codec");
    camera->state().running = true;
    QElapsedTimer wait;
    wait.start();
    while (!camera->video() && wait.elapsed() < 60000) {
        camera->syncVideo();
        spin(50);
    }
    if (!camera->video()) {
        std::fprintf(stderr, "the camera's RTSP server did not start: %s\n",
                     qPrintable(camera->videoError()));
        return 1;
    }

    PluginHost host;
    if (!host.loadPlugin(QStringLiteral("framepost"), &error)) {
        std::fprintf(stderr, "framepost: %s\n", qPrintable(error));
        return 1;
    }
    Framepost::useHost(&host);
    using StatsFn = int (*)(std::int32_t, std::int64_t*, std::int64_t*, double*, double*);
    auto stats = reinterpret_cast<StatsFn>(
        host.resolveSymbol(QStringLiteral("framepost"), "framepost_rtsp_stream_stats"));
    constexpr int kCameraId = 1000;
    if (!stats || !run(createTexture(kCameraId, outWidth, outHeight)).isEmpty()) {
        std::fprintf(stderr, "no texture\n");
        return 1;
    }
    const qint64 picturesBefore = camera->video()->picturesMade();
    QElapsedTimer clock;
    clock.start();
    error = run(Framepost::startRtspStreamForCamera(kCameraId, camera->rtspUrl(), outWidth, outHeight));
    if (!error.isEmpty()) {
        std::fprintf(stderr, "start: %s\n", qPrintable(error));
        return 1;
    }
    const qint64 openMs = clock.elapsed();
    spin(seconds * 1000);
    std::int64_t decoded = 0;
    std::int64_t shown = 0;
    double cpu = 0;
    double play = 0;
    stats(kCameraId, &decoded, &shown, &cpu, &play);
    const qint64 pictures = camera->video()->picturesMade() - picturesBefore;
    const double wall = clock.elapsed() / 1000.0;
    clock.restart();
    run(Framepost::stopRtspStreamForCamera(kCameraId));
    const qint64 stopMs = clock.elapsed();

    std::printf("camera            %dx%d %s at %d fps (%lld pictures made in %.1f s: %.1f fps)\n",
                format.width, format.height, qPrintable(parser.value("codec")), format.framerate,
                static_cast<long long>(pictures), wall, pictures / wall);
    std::printf("decoded to        %dx%d RGBA\n", outWidth, outHeight);
    std::printf("open              %lld ms\n", static_cast<long long>(openMs));
    std::printf("frames decoded    %lld, shown %lld\n", static_cast<long long>(decoded),
                static_cast<long long>(shown));
    std::printf("decoded rate      %.1f fps over %.1f s of playing\n", play > 0 ? (decoded - 1) / play : 0.0,
                play);
    std::printf("worker CPU        %.2f ms per frame (read, decode, scale; one thread)\n",
                decoded > 0 ? cpu * 1000 / decoded : 0.0);
    std::printf("stop              %lld ms\n", static_cast<long long>(stopMs));
    Framepost::useHost(nullptr);
    host.shutdown();
    return 0;
}
