// How long the UI thread stalls while the real main window records the simulated 1080p60 USB camera
// with FFV1, on a machine kept busy by twice as many busy loops as it has cores. The window plays the
// first camera, measures its rate for a few seconds, then, with the busy loops running, watches the
// UI thread for as long without a recording and for as long with one: the longest gap between two
// turns of its event loop beyond the watch's own 1 ms tick, and the 99th percentile. The recording's
// own figures (its length against the time it ran, the frames its file lacks) come from the
// application's report of the saved file.
//
//   xvfb-run -a recording_stall_bench [--seconds S (10)] [--warm-up S (3)] [--loops N (2 x cores)]
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include "app/run_application.h"
#include "app/windowing/data/services/app_main_window.h"
#include "features/capture_tools/di/capture_tools_providers.h"
#include "features/capture_tools/presentation/providers/capture_preferences_notifier.h"
#include "features/capture_tools/presentation/providers/capture_tool_event_notifier.h"
#include "features/capture_tools/presentation/providers/video_recording_notifier.h"
#include "play_first_camera.h"

namespace {

struct Options {
    int seconds = 10;
    int warmUpSeconds = 3;
    int loops = 2 * static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
};

// The gaps between turns of the UI thread's event loop, in milliseconds beyond the tick asked for.
class StallWatch {
public:
    StallWatch() {
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.setInterval(kTickMs);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            if (last_ >= 0) gapsMs_.push_back(std::max(0.0, double(now - last_) / 1e6 - kTickMs));
            last_ = now;
        });
    }
    void start() {
        gapsMs_.clear();
        last_ = -1;
        clock_.start();
        tick_.start();
    }
    void stop() { tick_.stop(); }
    double longestMs() const {
        return gapsMs_.empty() ? 0 : *std::max_element(gapsMs_.begin(), gapsMs_.end());
    }
    double percentileMs(double p) const {
        if (gapsMs_.empty()) return 0;
        std::vector<double> sorted = gapsMs_;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * sorted.size()))];
    }

private:
    static constexpr int kTickMs = 1;
    QTimer tick_;
    QElapsedTimer clock_;
    qint64 last_ = -1;
    std::vector<double> gapsMs_;
};

// Programs of their own, as the stress run's: a copy of this process would share its window's
// connection.
class BusyLoops {
public:
    explicit BusyLoops(int count) {
        char sh[] = "sh";
        char dashC[] = "-c";
        char loop[] = "while :; do :; done";
        char* args[] = {sh, dashC, loop, nullptr};
        for (int i = 0; i < count; ++i) {
            pid_t pid = 0;
            if (::posix_spawnp(&pid, "sh", nullptr, nullptr, args, environ) == 0) pids_.push_back(pid);
        }
    }
    ~BusyLoops() {
        for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
        for (const pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::vector<pid_t> pids_;
};

// The run on the window's event loop, one phase after the other.
class Run {
public:
    Run(zv::AppMainWindow& window, zv::ProviderContainer& container, Options options)
        : window_(window), container_(container), options_(options) {
        player_ =
            std::make_unique<zv::bench::FirstCameraPlayer>(window, container, false, [this] { playing(); });
    }

    int status() const { return status_; }

private:
    void later(int seconds, void (Run::*next)()) {
        QTimer::singleShot(seconds * 1000, &window_, [this, next] { (this->*next)(); });
    }

    void playing() {
        std::printf("playing; measuring the camera's rate for %d s\n", options_.warmUpSeconds);
        std::fflush(stdout);
        auto choosing = container_.read(zv::capturePreferencesProvider)
                            .updatePreferences(zv::SavedImageFormat::jpg, zv::VideoEncodeType::ffv1);
        (void)choosing;
        later(options_.warmUpSeconds, &Run::busyWithoutRecording);
    }

    void busyWithoutRecording() {
        loops_ = std::make_unique<BusyLoops>(options_.loops);
        watch_.start();
        later(options_.seconds, &Run::record);
    }

    void record() {
        watch_.stop();
        idleLongest_ = watch_.longestMs();
        idleP99_ = watch_.percentileMs(0.99);
        auto& events = container_.read(zv::captureToolEventProvider);
        events.listen(&window_, [this](const auto&, const auto& next) {
            if (next) heard(*next);
        });
        recordingClock_.start();
        auto starting = container_.read(zv::videoRecordingProvider).startRecording();
        (void)starting;
        watch_.start();
        later(options_.seconds, &Run::stopRecording);
    }

    void stopRecording() {
        recordedMs_ = recordingClock_.elapsed();
        watch_.stop();
        auto stopping = container_.read(zv::videoRecordingProvider).stopRecording();
        (void)stopping;
        loops_.reset();
    }

    void heard(const zv::CaptureToolEvent& event) {
        if (event.kind != zv::CaptureToolEvent::Kind::recordingSaved &&
            event.kind != zv::CaptureToolEvent::Kind::recordingFailed) {
            return;
        }
        loops_.reset();
        const auto& state = container_.read(zv::videoRecordingProvider).state();
        std::printf("%d busy loops on %u cores; %d s each\n", options_.loops,
                    std::thread::hardware_concurrency(), options_.seconds);
        std::printf("UI thread without recording: longest stall %.1f ms, 99th percentile %.2f ms\n",
                    idleLongest_, idleP99_);
        std::printf("UI thread recording FFV1:    longest stall %.1f ms, 99th percentile %.2f ms\n",
                    watch_.longestMs(), watch_.percentileMs(0.99));
        if (event.kind == zv::CaptureToolEvent::Kind::recordingFailed) {
            std::printf("the recording failed: %s\n", qPrintable(event.text));
            status_ = 1;
        } else {
            std::printf("recording: %s recorded in %.1f s of the run\n",
                        state.value ? qPrintable(state.value->formattedDuration()) : "?",
                        recordedMs_ / 1000.0);
            std::printf("frames: %s\n", event.note ? qPrintable(*event.note) : "every frame is in the file");
        }
        std::fflush(stdout);
        window_.close();
    }

    zv::AppMainWindow& window_;
    zv::ProviderContainer& container_;
    const Options options_;
    std::unique_ptr<zv::bench::FirstCameraPlayer> player_;
    std::unique_ptr<BusyLoops> loops_;
    StallWatch watch_;
    QElapsedTimer recordingClock_;
    double idleLongest_ = 0;
    double idleP99_ = 0;
    qint64 recordedMs_ = 0;
    int status_ = 0;
};

bool readCount(const char* text, int low, int high, int& out) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const bool hasNext = i + 1 < argc;
        if (std::strcmp(argv[i], "--seconds") == 0 && hasNext &&
            readCount(argv[i + 1], 1, 3600, options.seconds)) {
            ++i;
        } else if (std::strcmp(argv[i], "--warm-up") == 0 && hasNext &&
                   readCount(argv[i + 1], 1, 600, options.warmUpSeconds)) {
            ++i;
        } else if (std::strcmp(argv[i], "--loops") == 0 && hasNext &&
                   readCount(argv[i + 1], 0, 1024, options.loops)) {
            ++i;
        } else {
            const bool help = std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0;
            std::fprintf(
                help ? stdout : stderr,
                "usage: recording_stall_bench [--seconds S (10)] [--warm-up S (3)] [--loops N (2 x cores)]\n"
                "Needs a display (xvfb-run -a).\n");
            return help ? 0 : 2;
        }
    }
    // A home of its own: no settings, recordings or logs of the user's are touched.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "recording_stall_bench: no temporary folder\n");
        return 1;
    }
    ::setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        ::unsetenv(var);

    std::unique_ptr<Run> run;
    zv::AppRunHooks hooks;
    hooks.beforeLoop = [&](zv::AppMainWindow& window, zv::ProviderContainer& container) {
        run = std::make_unique<Run>(window, container, options);
    };
    std::vector<char*> appArgs{argv[0]};
    int appArgc = 1;
    const int exit = zv::runApplication(appArgc, appArgs.data(), hooks);
    const int status = run ? run->status() : 1;
    run.reset();
    return exit != 0 ? exit : status;
}
