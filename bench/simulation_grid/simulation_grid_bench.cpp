// CPU time per frame of the simulation grid's slot streams against the main preview's, and the
// frames that do not reach a slot's texture (or, with --software, its frame store).
//
//   simulation_grid_bench [--seconds S] [--slots 4,8] [--format YUY2|NV12] [--software] [--drawn]
//
// With --drawn (a display is needed, e.g. under xvfb-run) the pictures are drawn as the window draws
// them: the main preview by the window's preview widget in a 768 x 432 box, the slots by the
// Simulation page's camera grid in a 1188 x 636 window; each line then adds the frames drawn per
// stream and second.
//
// Nine simulated 1080p30 USB cameras (a scenario in a private temporary folder) through the real
// plug-in host, the simulated camera SDK and the framepost stand-in. The main preview runs as the
// window runs it (its stream service and sink list) on the first camera; each slot case streams N
// slots on the others through the grid's stream-all and stops them with stop-all. The cases run in
// turns, five times over, and each figure is the median of its five turns, so that load which comes
// and goes on a shared machine touches every case alike. CPU time is the process's, the simulated
// cameras' own picture drawing included, so the ratio is the figure to read.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <time.h>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "core/events/event_bus.h"
#include "core/platform/display_check.h"
#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "embedder/plugin_host.h"
#include "embedder/plugin_host_provider.h"
#include "embedder/texture_view.h"
#include "features/camera_preview/data/services/main_preview_local_stream_sink_factory.h"
#include "features/camera_preview/di/camera_preview_providers.h"
#include "features/camera_preview/presentation/widgets/camera_texture_widget.h"
#include "features/local_camera/data/services/local_camera_handle_lease.h"
#include "features/local_camera/di/local_camera_main_session_store_provider.h"
#include "features/local_camera/di/main_preview_stream_providers.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/di/repository_providers.h"
#include "features/main_camera/di/local_camera_main_session_providers.h"
#include "features/simulation/grid/di/simulation_grid_providers.h"
#include "features/simulation/grid/domain/events/simulation_events.h"
#include "features/simulation/grid/presentation/widgets/preview_section.h"
#include "features/simulation/grid/presentation/widgets/simulation_camera_grid.h"
#include "features/simulation/grid/presentation/widgets/simulation_slot_widget.h"
#include "features/video_texture/data/services/plugin_video_frame_output.h"
#include "framepost/framepost.h"
#include "zantrisdk/zantrisdk_channel.h"
#include "zantrisdk/zantrisdk_method_channel.h"

namespace {

constexpr int kCameras = 9;
constexpr int kCameraFps = 30;
constexpr int kTurns = 5;
// Streams run this long before a turn measures, so that start-up is not counted.
constexpr int kSettleMs = 400;

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

template <class T>
T runToEnd(QCoro::Task<T>&& task) {
    std::optional<T> value;
    std::exception_ptr failure;
    bool done = false;
    auto runner = [](QCoro::Task<T> t, std::optional<T>* v, std::exception_ptr* f,
                     bool* flag) -> QCoro::Task<> {
        try {
            v->emplace(co_await std::move(t));
        } catch (...) {
            *f = std::current_exception();
        }
        *flag = true;
    };
    auto running = runner(std::move(task), &value, &failure, &done);
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (failure) std::rethrow_exception(failure);
    return std::move(*value);
}

void runToEnd(QCoro::Task<>&& task) {
    auto wrapped = [](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    };
    runToEnd(wrapped(std::move(task)));
}

QCoro::Task<> nothingToWait() { co_return; }

// Runs the event loop idle-waiting, as the window does: a polling loop would count its own spin.
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The application's frame output, counting the frames put on each camera id's texture.
class CountingFrameOutput final : public zv::VideoFrameOutput {
public:
    void uploadNativeFrame(std::uintptr_t address, int size, int cameraId, int width, int height,
                           int pixelFormat) override {
        {
            std::lock_guard lock(mutex_);
            ++uploads_[cameraId];
        }
        output_.uploadNativeFrame(address, size, cameraId, width, height, pixelFormat);
    }
    long total() const {
        std::lock_guard lock(mutex_);
        long n = 0;
        for (const auto& [id, count] : uploads_) n += count;
        return n;
    }

private:
    zv::PluginVideoFrameOutput output_;
    mutable std::mutex mutex_;
    std::map<int, long> uploads_;
};

struct Turn {
    double cpuMsPerFrame = 0;
    long expected = 0;
    long delivered = 0;
    // Frames drawn on screen per stream and second (--drawn only).
    double drawnPerStreamSecond = 0;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QByteArray scenario(const QString& format) {
    QStringList cameras;
    for (int i = 0; i < kCameras; ++i) {
        cameras << QStringLiteral(
                       R"({"name": "BENCH-AR0144-C-%1", "devicePath": "/dev/video%2", "interface": "USB",
            "formats": [{"width": 1920, "height": 1080, "framerate": %3, "format": "%4"}]})")
                       .arg(i)
                       .arg(2 * i)
                       .arg(kCameraFps)
                       .arg(format);
    }
    return (QStringLiteral(R"({"timing": {"openMs": 1}, "cameras": [)") + cameras.join(',') + "]}").toUtf8();
}

class Bench {
public:
    Bench(std::shared_ptr<zv::PluginHost> host, bool software, bool drawn)
        : host_(std::move(host)), software_(software), drawn_(drawn) {
        container_.overrideWith(zv::pluginHostProvider, host_);
        container_.overrideWith(zv::videoFrameOutputProvider, std::shared_ptr<zv::VideoFrameOutput>(output_));
        container_.overrideWith(
            zv::preferenceStoreProvider,
            std::shared_ptr<zv::PreferenceStore>(std::make_shared<zv::InMemoryPreferenceStore>()));
        zv::EventBus::instance().on<zv::SimulationEvent>(
            &context_, [this](const std::shared_ptr<const zv::SimulationEvent>& e) {
                if (auto s = std::dynamic_pointer_cast<const zv::SimulationSlotStreamingStartedEvent>(e)) {
                    started_[e->slotIndex()] = std::make_shared<const zv::StreamingSimulationSlot>(s->slot());
                } else if (auto f = std::dynamic_pointer_cast<const zv::SimulationOperationFailedEvent>(e)) {
                    std::fprintf(stderr, "slot %d: %s\n", e->slotIndex(), qPrintable(f->message()));
                }
            });
        container_.read(zv::simulationSoftwareRenderingFramesProvider)
            .listen(&context_, [this](const zv::SimulationSoftwareRenderingFrames& previous,
                                      const zv::SimulationSoftwareRenderingFrames& next) {
                for (auto it = next.begin(); it != next.end(); ++it) {
                    if (previous.value(it.key()) != it.value()) ++softwareFrames_;
                }
            });
    }
    ~Bench() {
        for (auto& lease : leases_) runToEnd(lease.close());
        container_.disposeAll();
    }

    bool prepare(int slotCount) {
        runToEnd(container_.read(zv::quorbelDeviceDatasourceProvider).discoverDevices());
        const QString mainPath = QStringLiteral("/dev/video0");
        container_.read(zv::localCameraMainSessionStoreProvider).mainLocalSession =
            runToEnd(container_.read(zv::localCameraMainSessionFactoryProvider)
                         .acquireMainSession({QStringLiteral("BENCH-AR0144-C-0"), mainPath, 0,
                                              QStringLiteral("BENCH-AR0144-C-0")}));
        auto& repository = container_.read(zv::localCameraSimulationRepositoryProvider);
        auto& store = container_.read(zv::simulationSlotSessionStoreImplProvider);
        for (int i = 0; i < slotCount; ++i) {
            const QString path = QStringLiteral("/dev/video%1").arg(2 * (i + 1));
            const zv::DiscoveredLocalCamera discovered(QStringLiteral("BENCH-AR0144-C-%1").arg(i + 1), path);
            const auto prepared = runToEnd(repository.prepareForSimulation(discovered, i + 1));
            leases_.emplace_back(container_.read(zv::quorbelDeviceDatasourceProvider), prepared.handle);
            zv::LocalCameraSession session;
            session.id = QStringLiteral("simulation-%1").arg(i);
            session.descriptor = {prepared.camera->name(), path, i + 1, prepared.camera->name()};
            session.interfaceType = prepared.camera->interfaceType();
            session.handle = prepared.handle;
            session.isOpen = true;
            store.set(std::make_shared<const zv::LocalSimulationSlotSession>(i, prepared.camera, session));
            slots_ << std::make_shared<const zv::ReadySimulationSlot>(i, prepared.camera,
                                                                      zv::SimulationSlotConfig{});
        }
        return true;
    }

    Turn mainPreviewTurn(int ms) {
        auto& service = container_.read(zv::mainLocalPreviewStreamServiceProvider);
        auto& factory = container_.read(zv::mainPreviewLocalStreamSinkFactoryProvider);
        const QString path = QStringLiteral("/dev/video0");
        long* softwareFrames = &softwareFrames_;
        runToEnd(service.start(
            [&factory, softwareFrames](const zv::MainLocalPreviewStreamSinkContext& context) {
                return factory.build(
                    context.softwareRendering, [](int, int) { return nothingToWait(); }, [](int, double) {},
                    [softwareFrames](int, const QByteArray&, int, int, int, double) {
                        ++*softwareFrames;
                        return nothingToWait();
                    });
            },
            path));
        std::unique_ptr<QWidget> window;
        zv::CameraTextureWidget* preview = nullptr;
        if (drawn_) {
            window = std::make_unique<QWidget>();
            window->resize(1188, 720);
            zv::LocalCameraPreviewTarget target;
            target.id = path;
            target.devicePath = path;
            target.streamKey = zv::LocalCameraStreamKey::main(path);
            target.width = 1920;
            target.height = 1080;
            preview = new zv::CameraTextureWidget(container_, target, QSizeF(768, 432), {}, window.get());
            window->show();
        }
        const Turn turn = measure(1, ms, [preview] {
            const zv::TextureView* view = preview ? preview->textureView() : nullptr;
            return view ? long(view->framesDrawn()) : 0L;
        });
        window.reset();
        runToEnd(service.stop(path, zv::LocalCameraStreamStopReason::userRequested));
        return turn;
    }

    Turn slotsTurn(int count, int ms) {
        started_.clear();
        const zv::SimulationSlotList chosen = slots_.mid(0, count);
        runToEnd(container_.read(zv::streamAllSimulationSlotsUseCaseProvider)(chosen));
        runFor(50);
        std::unique_ptr<zv::SimulationCameraGrid> grid;
        if (drawn_) {
            // The page's grid over the started slots, in the layout that shows them all.
            zv::SimulationSlotList pool;
            for (int i = 0; i < zv::SimulationState::maxSlotCount(); ++i) {
                pool << (started_.contains(i) ? started_.value(i) : zv::SimulationSlotEntity::empty(i));
            }
            const auto layout = count > 4   ? zv::SimulationLayoutType::simulation8
                                : count > 2 ? zv::SimulationLayoutType::simulation4
                                : count > 1 ? zv::SimulationLayoutType::simulation
                                            : zv::SimulationLayoutType::simulation1;
            grid = std::make_unique<zv::SimulationCameraGrid>(container_, zv::SimulationGridActions{},
                                                              zv::SimulationState(layout, pool));
            grid->resize(1188, 636);
            grid->show();
        }
        zv::SimulationCameraGrid* shown = grid.get();
        const Turn turn = measure(count, ms, [shown, count] {
            long drawn = 0;
            for (int i = 0; shown && i < count; ++i) {
                const auto* preview = shown->slotWidget(i)->preview();
                const auto* view =
                    preview ? qobject_cast<const zv::TextureView*>(preview->picture()) : nullptr;
                if (view) drawn += view->framesDrawn();
            }
            return drawn;
        });
        grid.reset();
        zv::SimulationSlotList streaming;
        for (const auto& slot : started_) streaming << slot;
        runToEnd(container_.read(zv::stopAllSimulationSlotsUseCaseProvider)(streaming));
        runFor(50);
        if (int(started_.size()) != count)
            std::fprintf(stderr, "only %d of %d slots started\n", int(started_.size()), count);
        return turn;
    }

private:
    long delivered() const { return software_ ? softwareFrames_ : output_->total(); }

    Turn measure(int streams, int ms, const std::function<long()>& framesDrawn) {
        runFor(kSettleMs);
        const long before = delivered();
        const long drawnBefore = framesDrawn();
        const double cpuBefore = cpuSeconds();
        QElapsedTimer clock;
        clock.start();
        runFor(ms);
        const double wall = clock.elapsed() / 1000.0;
        Turn turn;
        turn.delivered = delivered() - before;
        turn.drawnPerStreamSecond = double(framesDrawn() - drawnBefore) / (streams * std::max(wall, 0.001));
        turn.expected = std::lround(streams * kCameraFps * wall);
        turn.cpuMsPerFrame = (cpuSeconds() - cpuBefore) * 1000 / double(std::max(1L, turn.delivered));
        return turn;
    }

    std::shared_ptr<zv::PluginHost> host_;
    bool software_;
    bool drawn_;
    std::shared_ptr<CountingFrameOutput> output_ = std::make_shared<CountingFrameOutput>();
    zv::ProviderContainer container_;
    QObject context_;
    std::vector<zv::LocalCameraHandleLease> leases_;
    zv::SimulationSlotList slots_;
    QMap<int, std::shared_ptr<const zv::StreamingSimulationSlot>> started_;
    long softwareFrames_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (zv::asksForUsage(argc, argv)) {
        std::fputs(
            "usage: simulation_grid_bench [--seconds S] [--slots 4,8] [--format YUY2|NV12] [--software] "
            "[--drawn]\n"
            "Prints, for each slot count, the CPU time per slot frame, its ratio to the main preview's CPU\n"
            "time per frame, and the frames the cameras' rate promised that did not reach a slot's texture\n"
            "(with --software: its frame store). Nine simulated 1080p30 cameras; S seconds per case\n"
            "(default 5), measured in five turns, each figure the median. --drawn (needs a display) draws\n"
            "the pictures as the window does and adds the frames drawn per stream and second.\n",
            stdout);
        return 0;
    }
    double seconds = 5;
    QList<int> slotCounts{4, 8};
    QString format = QStringLiteral("YUY2");
    bool software = false;
    bool drawn = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == "--software") {
            software = true;
        } else if (arg == "--drawn") {
            drawn = true;
        } else if (arg == "--seconds" && hasValue) {
            seconds = std::atof(argv[++i]);
        } else if (arg == "--slots" && hasValue) {
            slotCounts.clear();
            for (const QByteArray& n : QByteArray(argv[++i]).split(','))
                slotCounts << std::clamp(n.toInt(), 1, 8);
        } else if (arg == "--format" && hasValue) {
            format = QString::fromLatin1(argv[++i]).toUpper();
        } else {
            std::fprintf(stderr, "unknown argument %s (--help)\n", argv[i]);
            return 2;
        }
    }
    if (drawn && software) {
        std::fputs("--drawn counts drawn textures; run it without --software\n", stderr);
        return 2;
    }
    if (format != "YUY2" && format != "NV12") {
        std::fputs("--format takes YUY2 or NV12\n", stderr);
        return 2;
    }
    // The stream policy reads the switch at every start.
    if (software) qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    qputenv("QZ_CAMERA_DMA_MODE", "regular");

    std::unique_ptr<QCoreApplication> app =
        drawn ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("simulation-grid-bench.json")));
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(scenario(format)) < 0) {
        std::fputs("cannot write the scenario\n", stderr);
        return 1;
    }
    file.close();
    auto host = std::make_shared<zv::PluginHost>();
    qputenv("ZANTRISDK_SIM_CONFIG", file.fileName().toLocal8Bit());
    QString error;
    if (!host->loadPlugin(QStringLiteral("zantrisdk"), &error) ||
        !host->loadPlugin(QStringLiteral("framepost"), &error)) {
        std::fprintf(stderr, "plug-ins: %s\n", qPrintable(error));
        return 1;
    }
    qunsetenv("ZANTRISDK_SIM_CONFIG");
    zv::ZantriSDKPlatform::setInstance(std::make_shared<zv::MethodChannelZantriSDK>(
        std::make_unique<zv::PluginHostZantrisdkChannel>(*host)));
    zv::Framepost::useHost(host.get());

    const int maxSlots = *std::max_element(slotCounts.begin(), slotCounts.end());
    std::printf("nine simulated 1920x1080 %s cameras at %d fps, %s; %.1f s per case in %d turns, medians\n",
                qPrintable(format), kCameraFps, software ? "software rendering" : "texture upload", seconds,
                kTurns);
    {
        Bench bench(host, software, drawn);
        bench.prepare(maxSlots);
        const int turnMs = std::max(200, int(seconds * 1000 / kTurns));
        std::vector<Turn> mainTurns;
        std::map<int, std::vector<Turn>> slotTurns;
        for (int t = 0; t < kTurns; ++t) {
            mainTurns.push_back(bench.mainPreviewTurn(turnMs));
            for (const int n : slotCounts) slotTurns[n].push_back(bench.slotsTurn(n, turnMs));
        }
        std::vector<double> mainCpu;
        mainCpu.reserve(mainTurns.size());
        for (const Turn& t : mainTurns) mainCpu.push_back(t.cpuMsPerFrame);
        const double mainMs = median(mainCpu);
        std::vector<double> mainDrawn;
        mainDrawn.reserve(mainTurns.size());
        for (const Turn& t : mainTurns) mainDrawn.push_back(t.drawnPerStreamSecond);
        if (drawn) {
            std::printf("main preview: %.2f ms CPU per frame, %.1f frames drawn a second\n", mainMs,
                        median(mainDrawn));
        } else {
            std::printf("main preview: %.2f ms CPU per frame\n", mainMs);
        }
        for (const int n : slotCounts) {
            std::vector<double> cpu;
            std::vector<double> drawnPerSlot;
            long expected = 0;
            long dropped = 0;
            for (const Turn& t : slotTurns[n]) {
                cpu.push_back(t.cpuMsPerFrame);
                drawnPerSlot.push_back(t.drawnPerStreamSecond);
                const long d = std::max(0L, t.expected - t.delivered);
                expected += t.expected;
                dropped += d;
            }
            const double ms = median(cpu);
            std::printf(
                "slots %d: %.2f ms CPU per slot-frame, %.2fx the main preview, dropped %ld of %ld frames "
                "(%.1f %%)",
                n, ms, mainMs > 0 ? ms / mainMs : 0.0, dropped, expected,
                expected > 0 ? 100.0 * double(dropped) / double(expected) : 0.0);
            if (drawn) std::printf(", %.1f frames drawn a second per slot", median(drawnPerSlot));
            std::printf("\n");
        }
    }
    zv::Framepost::useHost(nullptr);
    host->shutdown();
    return 0;
}
