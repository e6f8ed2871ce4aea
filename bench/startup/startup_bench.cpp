// Start-up figures of the real program, median of several runs (under Xvfb: xvfb-run -a):
// the time from process start to the main window's first paint, and the resident memory a while
// after start. Each run is a fresh process of this program with a private HOME, started through
// the program's own start-up code.
//
//   startup_bench [--runs N] [--rss-after-ms MS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// One start of the program: prints "first-paint-ms <ms> rss-kb <kb>" and ends through the close path.
int oneRun(int argc, char** argv, int rssAfterMs) {
    const long long t0 = std::atoll(std::getenv(kStartEnv));
    double firstPaintMs = -1;
    zv::AppRunHooks hooks;
    hooks.windowShown = [&](zv::AppMainWindow& window, zv::ProviderContainer&) {
        firstPaintMs = (monotonicNs() - t0) / 1e6;
        const long long untilRss = std::max(0LL, rssAfterMs - (monotonicNs() - t0) / 1000000);
        QTimer::singleShot(static_cast<int>(untilRss), &window, [&window, &firstPaintMs] {
            std::printf("first-paint-ms %.1f rss-kb %lld\n", firstPaintMs, residentKb());
            std::fflush(stdout);
            window.close();
        });
    };
    const int status = zv::runApplication(argc, argv, hooks);
    return firstPaintMs < 0 ? 1 : status;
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
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--rss-after-ms") && i + 1 < argc) {
            rssAfterMs = std::max(0, std::atoi(argv[++i]));
        }
    }
    if (zv::asksForUsage(argc, argv)) {
        std::fputs(
            "usage: startup_bench [--runs N (5)] [--rss-after-ms MS (10000)]\n"
            "Starts the real program N times, each in a fresh process with a private HOME, and prints\n"
            "the median time from process start to the main window's first paint and the median\n"
            "resident memory MS after start. It needs a display: run it as xvfb-run -a startup_bench.\n",
            stdout);
        return 0;
    }
    if (std::getenv(kStartEnv)) return oneRun(argc, argv, rssAfterMs);

    if (const QString noDisplay = zv::missingDisplayReason(argc, argv); !noDisplay.isEmpty()) {
        std::fprintf(stderr, "startup_bench: %s\n", qPrintable(noDisplay));
        return 2;
    }
    // Camera discovery probes of the measured runs stay on loopback unless told otherwise.
    if (!qEnvironmentVariableIsSet("ZV_BRALIX_DISCOVERY_TARGETS"))
        qputenv("ZV_BRALIX_DISCOVERY_TARGETS", "127.0.0.1");
    QCoreApplication app(argc, argv);
    std::vector<double> paints;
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
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--rss-after-ms"), QString::number(rssAfterMs)});
        child.waitForFinished(rssAfterMs + 60000);
        const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
        if (child.exitCode() != 0 || words.size() != 4) {
            std::fprintf(stderr, "startup_bench: run %d failed (exit %d)\n", run, child.exitCode());
            return 1;
        }
        paints.push_back(words[1].toDouble());
        rss.push_back(words[3].toDouble() / 1024.0);
        std::printf("run %d: first paint %.0f ms, resident %.1f MiB\n", run, paints.back(), rss.back());
        std::fflush(stdout);
    }
    std::printf("start to first paint of the main window: %.0f ms (median of %d)\n", median(paints), runs);
    std::printf("resident memory %.0f s after start: %.1f MiB (median of %d)\n", rssAfterMs / 1000.0,
                median(rss), runs);
    return 0;
}
