// Streams a simulated camera through the stream worker, the orchestrator and its sinks into a
// framepost texture shown by a TextureView; with LIBGL_ALWAYS_SOFTWARE=1 into a software-rendered
// view instead.
//   streaming_demo [--format YUY2|NV12|UYVY] [--size 1280x720] [--dma] [--screenshot out.png] [--after ms]
//                  [--quit-after ms]
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "embedder/plugin_host.h"
#include "embedder/texture_view.h"
#include "features/local_camera/data/services/streaming/local_camera_stream_orchestrator_impl.h"
#include "features/local_camera/data/services/streaming/sinks/callback_frame_sink.h"
#include "features/local_camera/data/services/streaming/sinks/diagnostic_frame_sink.h"
#include "features/local_camera/data/services/streaming/sinks/framepost_frame_sink.h"
#include "features/local_camera/data/services/streaming/sinks/software_render_frame_sink.h"
#include "features/local_camera/presentation/widgets/software_rendered_camera.h"
#include "features/video_texture/data/services/framepost_texture_plugin.h"
#include "features/video_texture/data/services/plugin_video_frame_output.h"
#include "features/video_texture/data/services/plugin_video_texture_registry.h"
#include "framepost/framepost.h"

namespace {

struct Options {
    QString format = QStringLiteral("YUY2");
    int width = 1280;
    int height = 720;
    bool dma = false;
    QString screenshot;
    int after = 3000;
    int quitAfter = -1;
};

int formatCode(const QString& name) {
    if (name == "UYVY") return 2;
    if (name == "NV12") return 3;
    return 1;
}

std::int32_t intOf(const zv::EncodableValue& v) { return v.isInt32() ? *v.getIf<std::int32_t>() : -999; }

}  // namespace

class Demo : public QObject {
public:
    // Exactly one of view and softwareView is set.
    Demo(zv::PluginHost& host, Options options, QLabel* status, zv::TextureView* view,
         zv::SoftwareRenderedCamera* softwareView)
        : host_(host), options_(std::move(options)), status_(status), view_(view), softwareView_(softwareView) {}

    QCoro::Task<> run() {
        try {
            const QString sdk = QStringLiteral("zantrisdk");
            auto discover = host_.invokeMethod(sdk, QStringLiteral("discoverCameraDevices"), {});
            co_await std::move(discover);
            auto initialize = host_.invokeMethod(sdk, QStringLiteral("initializeCameraDevice"),
                                                 zv::EncodableValue(std::int32_t(0)));
            const std::int32_t handle = intOf(co_await std::move(initialize));
            auto open = host_.invokeMethod(sdk, QStringLiteral("openCamera"), zv::EncodableValue(handle));
            if (intOf(co_await std::move(open)) != 1) throw zv::StateError(QStringLiteral("the camera did not open"));
            while (!opened_) {
                QEventLoop wait;
                QTimer::singleShot(10, &wait, &QEventLoop::quit);
                wait.exec();
            }
            auto setFormat = host_.invokeMethod(sdk, QStringLiteral("setFormat"), zv::EncodableList{handle, std::int32_t(0)});
            co_await std::move(setFormat);
            auto startStreaming = host_.invokeMethod(sdk, QStringLiteral("startStreaming"), zv::EncodableValue(handle));
            co_await std::move(startStreaming);

            const QString devicePath = QStringLiteral("/dev/video0");
            zv::LocalCameraStreamRequest request{zv::LocalCameraStreamKey::main(devicePath), -1, devicePath};
            QString target = QStringLiteral("software view");
            if (!softwareView_) {
                auto acquire = registry_.acquire(devicePath, options_.width, options_.height);
                const auto reservation = co_await std::move(acquire);
                if (!reservation) throw zv::StateError(QStringLiteral("no texture"));
                view_->setTextureId(reservation->textureId);
                request.cameraId = reservation->cameraId;
                target = QStringLiteral("texture %1, camera id %2").arg(reservation->textureId).arg(reservation->cameraId);
            }
            request.softwareRendering = softwareView_ != nullptr;
            request.handleId = handle;
            request.width = options_.width;
            request.height = options_.height;
            request.format = formatCode(options_.format);
            request.preferDmaBuffer = options_.dma;
            QLabel* status = status_;
            const QString mode = options_.dma ? QStringLiteral("DMA") : QStringLiteral("regular");
            const QString caption = QStringLiteral("%1 %2x%3 %4 frames, %5")
                                        .arg(options_.format)
                                        .arg(options_.width)
                                        .arg(options_.height)
                                        .arg(mode)
                                        .arg(target);
            status->setText(caption);
            zv::LocalCameraFrameSinkList sinks{
                std::make_shared<zv::DiagnosticFrameSink>(),
                outputSink(),
                std::make_shared<zv::CallbackFrameSink>(
                    [status, caption](int, int code) {
                        status->setText(caption + QStringLiteral(" - stream error %1").arg(code));
                    },
                    [status, caption](int, double fps) {
                        status->setText(caption + QStringLiteral(" - %1 fps").arg(fps, 0, 'f', 1));
                    })};
            auto started = orchestrator_.start(request, sinks);
            co_await std::move(started);
        } catch (const std::exception& e) {
            status_->setText(QStringLiteral("Failed: ") + zv::errorText(e));
            std::fprintf(stderr, "streaming_demo: %s\n", qPrintable(zv::errorText(e)));
        }
    }

    QCoro::Task<> stop() {
        auto stopped = orchestrator_.stopAll();
        co_await std::move(stopped);
    }
    void markOpened() { opened_ = true; }

private:
    std::shared_ptr<zv::LocalCameraFrameSink> outputSink() {
        if (!softwareView_) {
            return std::make_shared<zv::FramepostFrameSink>(std::make_shared<zv::PluginVideoFrameOutput>());
        }
        // Only the latest frame matters: the view drops frames that arrive while it is decoding.
        QPointer<zv::SoftwareRenderedCamera> view(softwareView_);
        return std::make_shared<zv::SoftwareRenderFrameSink>(
            [this, view](int, QByteArray bytes, int width, int height, int format, double) -> QCoro::Task<> {
                latestFrame_ = bytes;
                if (view) {
                    QMetaObject::invokeMethod(view.data(), [view, bytes, width, height, format] {
                        if (view) view->setFrame(bytes, width, height, zv::localCameraImageFormatFromValue(format));
                    });
                }
                co_return;
            });
    }

    zv::PluginHost& host_;
    Options options_;
    QLabel* status_;
    zv::TextureView* view_;
    zv::SoftwareRenderedCamera* softwareView_;
    QByteArray latestFrame_;
    zv::PluginVideoTextureRegistry registry_{std::make_shared<zv::FramepostTexturePlugin>(&host_)};
    zv::LocalCameraStreamOrchestratorImpl orchestrator_;
    bool opened_ = false;
};

QCoro::Task<> stopAndQuit(Demo& demo, bool& stopped) {
    auto stopping = demo.stop();
    co_await std::move(stopping);
    stopped = true;
    QCoreApplication::quit();
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Options options;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString next = i + 1 < args.size() ? args[i + 1] : QString();
        if (args[i] == "--format") options.format = next.toUpper();
        if (args[i] == "--size") {
            options.width = next.section('x', 0, 0).toInt();
            options.height = next.section('x', 1, 1).toInt();
        }
        if (args[i] == "--dma") options.dma = true;
        if (args[i] == "--screenshot") options.screenshot = next;
        if (args[i] == "--after") options.after = next.toInt();
        if (args[i] == "--quit-after") options.quitAfter = next.toInt();
    }

    // One simulated camera with the chosen format; the simulated SDK draws its moving pattern.
    QTemporaryDir dir;
    const QString scenario = dir.path() + "/scenario.json";
    {
        QFile file(scenario);
        file.open(QIODevice::WriteOnly);
        file.write(QStringLiteral(R"({"timing": {"openMs": 1}, "cameras": [{"name": "Demo camera",
            "devicePath": "/dev/video0", "formats": [{"width": %1, "height": %2, "framerate": 30, "format": "%3"}]}]})")
                       .arg(options.width)
                       .arg(options.height)
                       .arg(options.format)
                       .toUtf8());
    }
    ::setenv("ZANTRISDK_SIM_CONFIG", scenario.toLocal8Bit().constData(), 1);

    zv::PluginHost host;
    QString error;
    const bool software = qgetenv("LIBGL_ALWAYS_SOFTWARE") == "1";
    if (!host.loadPlugin("zantrisdk", &error) || (!software && !host.loadPlugin("framepost", &error))) {
        std::fprintf(stderr, "cannot load the plug-ins: %s\n", qPrintable(error));
        return 1;
    }
    zv::Framepost::useHost(&host);

    QWidget window;
    window.setWindowTitle("Simulated camera stream");
    window.setStyleSheet("background: #20242a; color: white;");
    auto* layout = new QVBoxLayout(&window);
    auto* status = new QLabel("Opening the camera...", &window);
    status->setTextFormat(Qt::PlainText);
    layout->addWidget(status);
    zv::TextureView* view = nullptr;
    zv::SoftwareRenderedCamera* softwareView = nullptr;
    int softwareFrames = 0;
    if (software) {
        // One black pixel until the first frame arrives.
        softwareView = new zv::SoftwareRenderedCamera(QByteArray(4, '\0'), 1, 1, zv::LocalCameraImageFormat::rgba,
                                                      Qt::KeepAspectRatio, std::nullopt,
                                                      zv::LocalCameraFrameDecoder::instance(), &window);
        QObject::connect(softwareView, &zv::SoftwareRenderedCamera::imageChanged, [&softwareFrames] { ++softwareFrames; });
        layout->addWidget(softwareView, 1);
    } else {
        view = new zv::TextureView(host.textures(), -1, &window);
        layout->addWidget(view, 1);
    }
    window.resize(960, 600);
    window.show();

    Demo demo(host, options, status, view, softwareView);
    host.setMethodCallHandler("zantrisdk", [&demo](zv::MethodCall call) -> QCoro::Task<zv::EncodableValue> {
        if (call.method_name() == "onOperationComplete") demo.markOpened();
        co_return zv::EncodableValue();
    });
    auto running = demo.run();

    bool stopped = false;
    auto finish = [&] {
        QTimer::singleShot(0, [&] {
            stopAndQuit(demo, stopped);
        });
    };
    if (!options.screenshot.isEmpty()) {
        QTimer::singleShot(options.after, [&] {
            window.grab().save(options.screenshot);
            std::printf("screenshot %s, %d frames drawn\n", qPrintable(options.screenshot), view ? view->framesDrawn() : softwareFrames);
            if (options.quitAfter < 0) finish();
        });
    }
    if (options.quitAfter >= 0) QTimer::singleShot(options.quitAfter, finish);
    const int rc = app.exec();
    host.shutdown();
    return rc;
}
