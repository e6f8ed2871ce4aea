// Start-up figures of the real program, median of several runs (under Xvfb: xvfb-run -a):
// the time from process start to the main window's first paint, to the first camera frame drawn
// (the first camera listed is chosen and played as soon as the window offers it), and the resident
// memory a while after start. Each run is a fresh process of this program with a private HOME,
// started through the program's own start-up code.
//
//   startup_bench [--runs N] [--rss-after-ms MS] [--no-play]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "app/run_application.h"
#include "app/windowing/data/services/app_main_window.h"
#include "core/platform/display_check.h"
#include "embedder/texture_view.h"
#include "features/main_camera/presentation/providers/camera_information_notifier.h"
#include "features/main_camera/presentation/providers/cross_feature_camera_options_provider.h"

namespace {

const char* const kStartEnv = "ZV_STARTUP_BENCH_T0_NS";

long long monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

long long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

// Plays the first camera as a quick user would: chooses it once it is listed, presses Play once
// the button offers it, and answers the time of the first frame drawn.
class FirstFrameWatch {
public:
    FirstFrameWatch(zv::AppMainWindow& window, zv::ProviderContainer& container, long long t0)
        : window_(window), container_(container), t0_(t0) {
        poll_.setInterval(2);
        QObject::connect(&poll_, &QTimer::timeout, [this] { step(); });
        poll_.start();
    }
    double firstFrameMs() const { return firstFrameMs_; }

private:
    void step() {
        if (!chosen_) {
            const auto& options = container_.read(zv::crossFeatureCameraOptionsProvider).state();
            if (options.isEmpty()) return;
            chosen_ = true;
            auto selecting =
                container_.read(zv::cameraInformationNotifierProvider).selectCamera(options.front().id);
            (void)selecting;  // its end shows as the Play button
            return;
        }
        if (!played_) {
            auto* button = window_.findChild<QToolButton*>(QStringLiteral("camera-preview-play-stop"));
            if (!button || !button->isVisible() || !button->isEnabled() || button->text() != "Play") return;
            played_ = true;
            button->click();
            return;
        }
        for (const zv::TextureView* view : window_.findChildren<zv::TextureView*>()) {
            if (view->framesDrawn() > 0) {
                firstFrameMs_ = (monotonicNs() - t0_) / 1e6;
                poll_.stop();
                return;
            }
        }
    }

    zv::AppMainWindow& window_;
    zv::ProviderContainer& container_;
    const long long t0_;
    QTimer poll_;
    bool chosen_ = false;
    bool played_ = false;
    double firstFrameMs_ = -1;
};

// One start of the program: prints "first-paint-ms <ms> first-frame-ms <ms> rss-kb <kb>" on a line
// of its own (other output may come around it) and ends through the close path.
int oneRun(int argc, char** argv, int rssAfterMs, bool play) {
    const long long t0 = std::atoll(std::getenv(kStartEnv));
    double firstPaintMs = -1;
    std::unique_ptr<FirstFrameWatch> watch;
    zv::AppRunHooks hooks;
    hooks.beforeLoop = [&](zv::AppMainWindow& window, zv::ProviderContainer& container) {
        if (play) watch = std::make_unique<FirstFrameWatch>(window, container, t0);
    };
    hooks.windowShown = [&](zv::AppMainWindow& window, zv::ProviderContainer&) {
        firstPaintMs = (monotonicNs() - t0) / 1e6;
        const long long untilRss = std::max(0LL, rssAfterMs - (monotonicNs() - t0) / 1000000);
        QTimer::singleShot(static_cast<int>(untilRss), &window, [&window, &firstPaintMs, &watch] {
            std::printf("\nfirst-paint-ms %.1f first-frame-ms %.1f rss-kb %lld\n", firstPaintMs,
                        watch ? watch->firstFrameMs() : -1.0, residentKb());
            std::fflush(stdout);
            watch.reset();
            window.close();
        });
    };
    const int status = zv::runApplication(argc, argv, hooks);
    return firstPaintMs < 0 ? 1 : status;
}

// The figures line of a run's output, whatever else the program printed.
std::optional<QList<QByteArray>> figuresOf(const QByteArray& output) {
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.size() == 6 && words[0] == "first-paint-ms") return words;
    }
    return std::nullopt;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    int rssAfterMs = 10000;
    bool play = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--no-play")) {
            play = false;
        } else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--rss-after-ms") && i + 1 < argc) {
            rssAfterMs = std::max(0, std::atoi(argv[++i]));
        }
    }
    if (zv::asksForUsage(argc, argv)) {
        std::fputs(
            "usage: startup_bench [--runs N (5)] [--rss-after-ms MS (10000)] [--no-play]\n"
            "Starts the real program N times, each in a fresh process with a private HOME, and prints\n"
            "the median time from process start to the main window's first paint, to the first camera\n"
            "frame drawn (the first camera listed is chosen and played as soon as the window allows;\n"
            "not with --no-play) and the median resident memory MS after start. It needs a display:\n"
            "run it as xvfb-run -a startup_bench.\n",
            stdout);
        return 0;
    }
    if (std::getenv(kStartEnv)) return oneRun(argc, argv, rssAfterMs, play);

    if (const QString noDisplay = zv::missingDisplayReason(argc, argv); !noDisplay.isEmpty()) {
        std::fprintf(stderr, "startup_bench: %s\n", qPrintable(noDisplay));
        return 2;
    }
    // Camera discovery probes of the measured runs stay on loopback unless told otherwise.
    if (!qEnvironmentVariableIsSet("ZV_BRALIX_DISCOVERY_TARGETS"))
        qputenv("ZV_BRALIX_DISCOVERY_TARGETS", "127.0.0.1");
    QCoreApplication app(argc, argv);
    std::vector<double> paints;
    std::vector<double> frames;
    std::vector<double> rss;
    for (int run = 1; run <= runs; ++run) {
        QTemporaryDir home;
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            env.remove(QString::fromLatin1(var));
        }
        const long long t0 = monotonicNs();
        env.insert(QString::fromLatin1(kStartEnv), QString::number(t0));
        child.setProcessEnvironment(env);
        QStringList childArgs{QStringLiteral("--rss-after-ms"), QString::number(rssAfterMs)};
        if (!play) childArgs << QStringLiteral("--no-play");
        child.start(QCoreApplication::applicationFilePath(), childArgs);
        child.waitForFinished(rssAfterMs + 60000);
        const auto words = figuresOf(child.readAllStandardOutput());
        if (child.exitCode() != 0 || !words) {
            std::fprintf(stderr, "startup_bench: run %d failed (exit %d)\n", run, child.exitCode());
            return 1;
        }
        paints.push_back((*words)[1].toDouble());
        frames.push_back((*words)[3].toDouble());
        rss.push_back((*words)[5].toDouble() / 1024.0);
        std::printf("run %d: first paint %.0f ms, first camera frame %.0f ms, resident %.1f MiB\n", run,
                    paints.back(), frames.back(), rss.back());
        std::fflush(stdout);
    }
    std::printf("start to first paint of the main window: %.0f ms (median of %d)\n", median(paints), runs);
    if (play) {
        std::printf("start to the first camera frame drawn: %.0f ms (median of %d; -1: none within %.0f s)\n",
                    median(frames), runs, rssAfterMs / 1000.0);
    }
    std::printf("resident memory %.0f s after start%s: %.1f MiB (median of %d)\n", rssAfterMs / 1000.0,
                play ? ", the camera playing" : "", median(rss), runs);
    return 0;
}
