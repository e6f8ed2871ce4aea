// Start-up figures of the real program, median of several runs (under Xvfb: xvfb-run -a):
// the time from process start to the main window's first paint, to the first camera frame drawn
// (the first camera is chosen on the selection dialog and played as soon as the window offers
// it), and the resident memory a while after start. Each run is a fresh process of this program
// with a private HOME, started through the program's own start-up code.
//
// With --bralix the camera is the first of a simulated Bralix camera (bralix_camera_sim, started
// for the runs and found by the program's own discovery): then also the time from start until it
// is listed, and from the click on Play until its RTSP picture is drawn.
//
//   startup_bench [--runs N] [--rss-after-ms MS] [--no-play | --bralix]
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "app/run_application.h"
#include "app/windowing/data/services/app_main_window.h"
#include "core/platform/display_check.h"
#include "play_first_camera.h"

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

// One start of the program: prints "figures first-paint-ms <ms> first-frame-ms <ms> ..." on a line
// of its own (other output may come around it) and ends through the close path.
int oneRun(int argc, char** argv, int rssAfterMs, bool play, bool bralix) {
    const long long t0 = std::atoll(std::getenv(kStartEnv));
    double firstPaintMs = -1;
    std::unique_ptr<zv::bench::FirstCameraPlayer> watch;
    zv::AppRunHooks hooks;
    hooks.beforeLoop = [&](zv::AppMainWindow& window, zv::ProviderContainer& container) {
        if (play) watch = std::make_unique<zv::bench::FirstCameraPlayer>(window, container, bralix);
    };
    hooks.windowShown = [&](zv::AppMainWindow& window, zv::ProviderContainer&) {
        firstPaintMs = (monotonicNs() - t0) / 1e6;
        const long long untilRss = std::max(0LL, rssAfterMs - (monotonicNs() - t0) / 1000000);
        QTimer::singleShot(static_cast<int>(untilRss), &window, [&window, &firstPaintMs, &watch, t0] {
            // Milliseconds after start; -1 for what did not happen.
            const auto since = [t0](double at) { return at < 0 ? -1.0 : at - t0 / 1e6; };
            const double played = watch ? watch->playedAt() : -1;
            const double frame = watch ? watch->firstFrameAt() : -1;
            std::printf(
                "\nfigures first-paint-ms %.1f first-frame-ms %.1f rss-kb %lld listed-ms %.1f "
                "play-to-picture-ms %.1f\n",
                firstPaintMs, since(frame), residentKb(), since(watch ? watch->listedAt() : -1),
                frame < 0 || played < 0 ? -1.0 : frame - played);
            std::fflush(stdout);
            watch.reset();
            window.close();
        });
    };
    const int status = zv::runApplication(argc, argv, hooks);
    return firstPaintMs < 0 ? 1 : status;
}

// The figures of a run's output by name, whatever else the program printed.
std::optional<std::map<QByteArray, double>> figuresOf(const QByteArray& output) {
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.size() < 3 || words[0] != "figures" || words.size() % 2 == 0) continue;
        std::map<QByteArray, double> figures;
        for (qsizetype i = 1; i + 1 < words.size(); i += 2) figures[words[i]] = words[i + 1].toDouble();
        return figures;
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
    bool bralix = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--no-play")) {
            play = false;
        } else if (!std::strcmp(argv[i], "--bralix")) {
            bralix = true;
        } else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--rss-after-ms") && i + 1 < argc) {
            rssAfterMs = std::max(0, std::atoi(argv[++i]));
        }
    }
    if (zv::asksForUsage(argc, argv)) {
        std::fputs(
            "usage: startup_bench [--runs N (5)] [--rss-after-ms MS (10000)] [--no-play | --bralix]\n"
            "Starts the real program N times, each in a fresh process with a private HOME, and prints\n"
            "the median time from process start to the main window's first paint, to the first camera\n"
            "frame drawn (the first camera listed is chosen and played as soon as the window allows;\n"
            "not with --no-play) and the median resident memory MS after start. It needs a display:\n"
            "run it as xvfb-run -a startup_bench. --bralix plays a simulated Bralix camera instead\n"
            "and also prints when it was listed and how long its picture took after Play.\n",
            stdout);
        return 0;
    }
    if (std::getenv(kStartEnv)) return oneRun(argc, argv, rssAfterMs, play, bralix);

    if (const QString noDisplay = zv::missingDisplayReason(argc, argv); !noDisplay.isEmpty()) {
        std::fprintf(stderr, "startup_bench: %s\n", qPrintable(noDisplay));
        return 2;
    }
    // Camera discovery probes of the measured runs stay on loopback unless told otherwise.
    if (!qEnvironmentVariableIsSet("ZV_BRALIX_DISCOVERY_TARGETS"))
        qputenv("ZV_BRALIX_DISCOVERY_TARGETS", "127.0.0.1");
    QCoreApplication app(argc, argv);
    QProcess camera;
    if (bralix && play) {
        // One simulated camera, found through the program's discovery on loopback.
        camera.start(QCoreApplication::applicationDirPath() + "/bralix_camera_sim",
                     {"--cameras", "1", "--http-port", "0", "--rtsp-port", "0", "--udp-port", "0"});
        QByteArray said;
        const QByteArray marker = "  discovery  udp 127.0.0.1:";
        while (!said.contains(marker) || !said.mid(said.indexOf(marker)).contains(' ')) {
            if (!camera.waitForReadyRead(10000)) {
                std::fprintf(stderr, "startup_bench: the simulated Bralix camera did not start\n");
                return 1;
            }
            said += camera.readAllStandardOutput();
        }
        QByteArray port = said.mid(said.indexOf(marker) + marker.size());
        qsizetype digits = 0;
        while (digits < port.size() && std::isdigit(static_cast<unsigned char>(port[digits]))) ++digits;
        qputenv("ZV_BRALIX_DISCOVERY_TARGETS", "127.0.0.1");
        qputenv("ZV_BRALIX_DISCOVERY_PORT", port.left(digits));
    }
    std::vector<double> paints;
    std::vector<double> listed;
    std::vector<double> pictures;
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
        if (bralix) childArgs << QStringLiteral("--bralix");
        child.start(QCoreApplication::applicationFilePath(), childArgs);
        child.waitForFinished(rssAfterMs + 60000);
        const auto words = figuresOf(child.readAllStandardOutput());
        if (child.exitCode() != 0 || !words) {
            std::fprintf(stderr, "startup_bench: run %d failed (exit %d)\n", run, child.exitCode());
            return 1;
        }
        auto figures = *words;
        paints.push_back(figures["first-paint-ms"]);
        frames.push_back(figures["first-frame-ms"]);
        rss.push_back(figures["rss-kb"] / 1024.0);
        listed.push_back(figures["listed-ms"]);
        pictures.push_back(figures["play-to-picture-ms"]);
        std::printf("run %d: first paint %.0f ms, first camera frame %.0f ms, resident %.1f MiB", run,
                    paints.back(), frames.back(), rss.back());
        if (bralix) std::printf(", listed %.0f ms, Play to picture %.0f ms", listed.back(), pictures.back());
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("start to first paint of the main window: %.0f ms (median of %d)\n", median(paints), runs);
    if (bralix && play) {
        std::printf("start to the Bralix camera listed: %.0f ms (median of %d)\n", median(listed), runs);
        std::printf("Play click to its RTSP picture drawn: %.0f ms (median of %d)\n", median(pictures), runs);
    }
    if (play) {
        std::printf("start to the first camera frame drawn: %.0f ms (median of %d; -1: none within %.0f s)\n",
                    median(frames), runs, rssAfterMs / 1000.0);
    }
    std::printf("resident memory %.0f s after start%s: %.1f MiB (median of %d)\n", rssAfterMs / 1000.0,
                play ? ", the camera playing" : "", median(rss), runs);
    return 0;
}
