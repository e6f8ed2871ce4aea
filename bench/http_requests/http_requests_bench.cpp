// Sends small GETs to the simulated Bralix camera (the program bralix_camera_sim, started beside
// this one) through the shared HTTP client as the application sends them: all at once, and one
// after another. Prints the time each batch took, the requests answered, and the connections the
// client opened to the camera: how many in all and how many at once at most, counted by a relay in
// front of the camera (which every request passes, so it adds the same to every figure). Median of
// the runs.
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include "core/services/http_client.h"

namespace {

const char kHttpRequestsBenchUsage[] =
    "usage: http_requests_bench [--requests N (50)] [--runs N (5)] [--camera PATH]\n"
    "Starts the simulated Bralix camera (bralix_camera_sim beside this program unless --camera\n"
    "names it), sends N GETs of /system/status through the shared HTTP client all at once and then\n"
    "one after another, and prints the time of each batch and the connections the client opened to\n"
    "the camera (in all, and open at once at most), medians of the runs.\n";

// A relay on loopback between the client and the camera, on a thread of its own, that counts the
// connections it is opened: how many in all and how many at once at most. Sampling the kernel's
// socket table misses connections that live less than a millisecond, as a camera's do.
class CountingRelay {
public:
    // Sets up the listener and the wake pipe first and starts the thread last, since run() uses
    // both from its first round.
    CountingRelay(const QString& cameraAddress, quint16 cameraPort) {
        camera_.sin_family = AF_INET;
        camera_.sin_port = htons(cameraPort);
        ::inet_pton(AF_INET, cameraAddress.toLatin1().constData(), &camera_.sin_addr);
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in own{};
        own.sin_family = AF_INET;
        // The port is left at 0, so the kernel picks a free one; getsockname() then reads it back
        // for port().
        own.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&own), sizeof own);
        ::listen(listener_, 128);
        socklen_t length = sizeof own;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&own), &length);
        port_ = ntohs(own.sin_port);
        if (::pipe(wake_) != 0) qFatal("no pipe");
        thread_ = std::thread([this] { run(); });
    }
    // The flag is set before the byte is written, so the thread that wakes from poll() finds it.
    // Without the byte it could sleep on for up to a second. The sockets are closed only after the
    // join, when nobody else uses pairs_ any more.
    ~CountingRelay() {
        stop_ = true;
        const char byte = 0;
        [[maybe_unused]] const auto n = ::write(wake_[1], &byte, 1);
        thread_.join();
        for (const auto& [a, b] : pairs_) {
            ::close(a);
            ::close(b);
        }
        ::close(listener_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }
    quint16 port() const { return port_; }
    // open_ is kept, because it mirrors the pairs that still exist, and the peak starts from it.
    // With 2 connections left over and 3 new ones beside them, the batch reports 3 accepted and a
    // peak of 5.
    void reset() {
        accepted_ = 0;
        peak_ = int(open_);
    }
    int accepted() const { return accepted_; }
    int peak() const { return peak_; }

private:
    // Builds the poll list anew each round, because pairs may have come or gone: index 0 is the
    // wake pipe, 1 the listener, and the two ends of each pair follow from 2 on.
    void run() {
        std::vector<pollfd> fds;
        while (!stop_) {
            fds.clear();
            fds.push_back({wake_[0], POLLIN, 0});
            fds.push_back({listener_, POLLIN, 0});
            for (const auto& [a, b] : pairs_) {
                fds.push_back({a, POLLIN, 0});
                fds.push_back({b, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 1000) <= 0) continue;
            // Ends before new connections: a client that opens its next connection as the last one
            // closes has not held both at once.
            std::vector<int> ended;
            for (std::size_t i = 2; i < fds.size(); ++i) {
                // Hang-ups and errors are reported by poll() without being asked for. They go to
                // pass() as well, where the read then fails or finds the end.
                if (!fds[i].revents) continue;
                const int from = fds[i].fd;
                if (!pass(from, peerOf(from))) ended.push_back(from);
            }
            // Closing waits until the scan is over and comes before take(), so a newly accepted
            // socket cannot receive a number that is still listed here. If both ends of a pair are
            // listed, the second call finds no pair and does nothing.
            for (const int fd : ended) close(fd);
            // Takes one connection per round; others still waiting make the next poll() return at
            // once.
            if (fds[1].revents & POLLIN) take();
        }
    }
    // A client counts only once the camera has accepted its counterpart. If that fails, both
    // sockets are closed and the counters stay as they were.
    void take() {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        const int upstream = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(upstream, reinterpret_cast<const sockaddr*>(&camera_), sizeof camera_) != 0) {
            ::close(upstream);
            ::close(client);
            return;
        }
        pairs_.emplace_back(client, upstream);
        ++accepted_;
        // Only the relay thread raises open_, so the new value can be compared with the peak in
        // one step: a fourth open connection lifts a peak of 3 to 4.
        peak_ = std::max(peak_.load(), int(++open_));
    }
    int peerOf(int fd) const {
        for (const auto& [a, b] : pairs_) {
            if (a == fd) return b;
            if (b == fd) return a;
        }
        return -1;
    }
    // Moves one chunk of at most 64 KiB and returns false at the end of the stream or on an error,
    // which makes the caller close both ends. The loop covers partial writes: of 1000 bytes with
    // 600 taken, the next write sends the remaining 400.
    static bool pass(int from, int to) {
        char buffer[64 * 1024];
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n <= 0 || to < 0) return false;
        for (ssize_t sent = 0; sent < n;) {
            const ssize_t w = ::write(to, buffer + sent, size_t(n - sent));
            if (w <= 0) return false;
            sent += w;
        }
        return true;
    }
    // Takes either end of a pair and closes both. It returns right after the erase, which
    // invalidates the iterator. The system call needs its :: here, because this method hides it.
    void close(int fd) {
        for (auto it = pairs_.begin(); it != pairs_.end(); ++it) {
            if (it->first != fd && it->second != fd) continue;
            ::close(it->first);
            ::close(it->second);
            pairs_.erase(it);
            --open_;
            return;
        }
    }

    sockaddr_in camera_{};
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    quint16 port_ = 0;
    // Belongs to the relay thread while that runs, so it has no lock; the counters below are
    // atomic because the main thread reads and resets them.
    std::vector<std::pair<int, int>> pairs_;  // client, camera
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::atomic<int> open_{0};
    std::atomic<int> peak_{0};
};

struct Outcome {
    int answered = 0;
    int failed = 0;
};

// Adds exactly one to the outcome for an answer or an HttpException, which is what runBatch()
// waits for. A 404 counts as failed just like a broken connection. The url is taken by value so
// that it lives in the coroutine, while client and outcome must outlive it.
QCoro::Task<> fetchOne(zv::HttpClient* client, QUrl url, Outcome* outcome) {
    try {
        auto request = client->get(url);
        const zv::HttpResponse response = co_await std::move(request);
        if (response.statusCode == 200) {
            ++outcome->answered;
        } else {
            ++outcome->failed;
        }
    } catch (const zv::HttpException& e) {
        ++outcome->failed;
        std::fprintf(stderr, "%s\n", qPrintable(e.toText()));
    }
}

// Awaits each request before making the next, so there is never more than one under way.
QCoro::Task<> fetchInTurn(zv::HttpClient* client, QUrl url, int count, Outcome* outcome) {
    for (int i = 0; i < count; ++i) {
        auto one = fetchOne(client, url, outcome);
        co_await std::move(one);
    }
}

// Checks the condition from a 1 ms timer while the loop serves the network, so a batch's time can
// include about a millisecond of waiting for the next check.
void runUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(1);
    loop.exec();
}

struct Figure {
    double ms = 0;
    int accepted = 0;
    int peak = 0;
    int answered = 0;
};

Figure runBatch(const QUrl& url, int requests, bool atOnce, CountingRelay& relay) {
    zv::HttpClient client;  // a fresh client: no connection of an earlier batch is at hand
    Outcome outcome;
    relay.reset();
    // The tasks are declared after the client and the outcome and are therefore destroyed before
    // them, which matters because they hold pointers to both.
    QElapsedTimer clock;
    clock.start();
    std::vector<QCoro::Task<>> tasks;
    if (atOnce) {
        // A QCoro task runs at once up to its first suspension, so all requests have been issued
        // before the event loop gets its first turn.
        for (int i = 0; i < requests; ++i) tasks.push_back(fetchOne(&client, url, &outcome));
    } else {
        tasks.push_back(fetchInTurn(&client, url, requests, &outcome));
    }
    runUntil([&] { return outcome.answered + outcome.failed == requests; });
    Figure f;
    f.ms = double(clock.nsecsElapsed()) / 1e6;
    f.accepted = relay.accepted();
    f.peak = relay.peak();
    f.answered = outcome.answered;
    return f;
}

// Sorts its own copy and needs at least one value. With an even count it takes the upper of the
// two middle ones: 1, 2, 3, 4 gives 3.
template <class T>
T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int requests = 50;
    int runs = 5;
    QString camera = QFileInfo(QCoreApplication::applicationDirPath() + "/bralix_camera_sim").filePath();
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        // An option without its value falls through to the usage text and exit code 2. A value
        // that is no number becomes 0 and is caught by the range check below the loop.
        if (args[i] == "--requests" && i + 1 < args.size()) {
            requests = args[++i].toInt();
        } else if (args[i] == "--runs" && i + 1 < args.size()) {
            runs = args[++i].toInt();
        } else if (args[i] == "--camera" && i + 1 < args.size()) {
            camera = args[++i];
        } else if (args[i] == "--help" || args[i] == "-h") {
            std::fputs(kHttpRequestsBenchUsage, stdout);
            return 0;
        } else {
            std::fputs(kHttpRequestsBenchUsage, stderr);
            return 2;
        }
    }
    if (requests < 1 || runs < 1) {
        std::fputs(kHttpRequestsBenchUsage, stderr);
        return 2;
    }

    QProcess sim;
    sim.setProgram(camera);
    sim.setArguments(
        {"--first-address", "127.0.0.2", "--http-port", "0", "--rtsp-port", "0", "--udp-port", "0"});
    // Only the error output is passed through; the standard output stays with this process, which
    // reads the camera's address from it.
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start();
    QUrl base;
    static const QRegularExpression announced(QStringLiteral("(http://127\\.0\\.0\\.2:\\d+)"));
    QElapsedTimer wait;
    wait.start();
    // Gives up after 60 s, or earlier when the process has ended or could not be started.
    while (base.isEmpty() && wait.elapsed() < 60000 && sim.state() != QProcess::NotRunning) {
        sim.waitForReadyRead(100);
        const QRegularExpressionMatch m = announced.match(QString::fromUtf8(sim.readAllStandardOutput()));
        if (m.hasMatch()) base = QUrl(m.captured(1));
    }
    if (base.isEmpty()) {
        std::fprintf(stderr, "the simulated camera %s did not start\n", qPrintable(camera));
        return 1;
    }
    CountingRelay relay(base.host(), quint16(base.port()));
    // The client is given the relay's address and not the camera's, so that each connection it
    // opens gets counted.
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/system/status").arg(relay.port()));
    runBatch(url, 5, false, relay);  // warm-up

    for (const bool atOnce : {true, false}) {
        std::vector<double> ms;
        std::vector<int> accepted, peak, answered;
        for (int r = 0; r < runs; ++r) {
            const Figure f = runBatch(url, requests, atOnce, relay);
            ms.push_back(f.ms);
            accepted.push_back(f.accepted);
            peak.push_back(f.peak);
            answered.push_back(f.answered);
        }
        // Each median is taken by itself, so the figures of one line may stem from different runs.
        std::printf(
            "%d GETs %s: %.1f ms, %d answered, connections accepted %d, open at once at most %d "
            "(medians of %d runs)\n",
            requests, atOnce ? "at once" : "one after another", median(ms), median(answered),
            median(accepted), median(peak), runs);
    }
    sim.terminate();
    sim.waitForFinished(10000);
    return 0;
}
