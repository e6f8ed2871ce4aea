// Sends small GETs to the simulated Bralix camera (the program bralix_camera_sim, started beside
// this one) through the shared HTTP client as the application sends them: all at once, and one
// after another. Prints the time each batch took, the requests answered, and the camera's
// connections: how many it accepted and how many were open at once at most, read from the
// kernel's table of TCP sockets by a sampling thread. Median of the runs.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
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
    "one after another, and prints the time of each batch and the camera's connections (accepted,\n"
    "and open at once at most), medians of the runs.\n";

// The camera's sockets in the kernel's table: those whose local end is the camera's address and
// port, other than the listening one. Sampled every millisecond on a thread of its own, so the
// event loop the client runs on is not slowed by the counting.
class ConnectionSampler {
public:
    ConnectionSampler(const QString& address, quint16 port) {
        const QStringList parts = address.split(u'.');
        quint32 ip = 0;
        for (int i = 3; i >= 0; --i) ip = (ip << 8) | parts.value(i).toUInt();
        local_ = QStringLiteral("%1:%2")
                     .arg(ip, 8, 16, QLatin1Char('0'))
                     .arg(port, 4, 16, QLatin1Char('0'))
                     .toUpper();
    }
    void start() {
        stop_ = false;
        peak_ = 0;
        seen_.clear();
        thread_ = std::thread([this] {
            while (!stop_) {
                sample();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            sample();
        });
    }
    void stop() {
        stop_ = true;
        thread_.join();
    }
    int peak() const { return peak_; }
    int accepted() const { return int(seen_.size()); }

private:
    void sample() {
        QFile table(QStringLiteral("/proc/net/tcp"));
        if (!table.open(QIODevice::ReadOnly)) return;
        int open = 0;
        const QList<QByteArray> lines = table.readAll().split('\n');
        for (const QByteArray& line : lines) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() < 4 || QString::fromLatin1(f[1]) != local_) continue;
            const QByteArray state = f[3];
            if (state == "0A" || state == "06") continue;  // listening, TIME_WAIT
            ++open;
            seen_.insert(f[2]);
        }
        peak_ = std::max(peak_, open);
    }

    QString local_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    int peak_ = 0;
    std::set<QByteArray> seen_;  // remote ends: one per accepted connection while it lived
};

struct Outcome {
    int answered = 0;
    int failed = 0;
};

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

QCoro::Task<> fetchInTurn(zv::HttpClient* client, QUrl url, int count, Outcome* outcome) {
    for (int i = 0; i < count; ++i) {
        auto one = fetchOne(client, url, outcome);
        co_await std::move(one);
    }
}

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

Figure runBatch(const QUrl& url, int requests, bool atOnce, ConnectionSampler& sampler) {
    zv::HttpClient client;  // a fresh client: no connection of an earlier batch is at hand
    Outcome outcome;
    sampler.start();
    QElapsedTimer clock;
    clock.start();
    std::vector<QCoro::Task<>> tasks;
    if (atOnce) {
        for (int i = 0; i < requests; ++i) tasks.push_back(fetchOne(&client, url, &outcome));
    } else {
        tasks.push_back(fetchInTurn(&client, url, requests, &outcome));
    }
    runUntil([&] { return outcome.answered + outcome.failed == requests; });
    Figure f;
    f.ms = double(clock.nsecsElapsed()) / 1e6;
    sampler.stop();
    f.accepted = sampler.accepted();
    f.peak = sampler.peak();
    f.answered = outcome.answered;
    return f;
}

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
        if (args[i] == "--requests" && i + 1 < args.size()) {
            requests = args[++i].toInt();
        } else if (args[i] == "--runs" && i + 1 < args.size()) {
            runs = args[++i].toInt();
        } else if (args[i] == "--camera" && i + 1 < args.size()) {
            camera = args[++i];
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
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start();
    QUrl base;
    static const QRegularExpression announced(QStringLiteral("(http://127\\.0\\.0\\.2:\\d+)"));
    QElapsedTimer wait;
    wait.start();
    while (base.isEmpty() && wait.elapsed() < 60000 && sim.state() != QProcess::NotRunning) {
        sim.waitForReadyRead(100);
        const QRegularExpressionMatch m = announced.match(QString::fromUtf8(sim.readAllStandardOutput()));
        if (m.hasMatch()) base = QUrl(m.captured(1));
    }
    if (base.isEmpty()) {
        std::fprintf(stderr, "the simulated camera %s did not start\n", qPrintable(camera));
        return 1;
    }
    const QUrl url(base.toString() + "/system/status");
    ConnectionSampler sampler(base.host(), quint16(base.port()));
    runBatch(url, 5, false, sampler);  // warm-up

    for (const bool atOnce : {true, false}) {
        std::vector<double> ms;
        std::vector<int> accepted, peak, answered;
        for (int r = 0; r < runs; ++r) {
            const Figure f = runBatch(url, requests, atOnce, sampler);
            ms.push_back(f.ms);
            accepted.push_back(f.accepted);
            peak.push_back(f.peak);
            answered.push_back(f.answered);
        }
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
