// Exports six log files of 10 MiB each (app.log and its five rotations) into one ZIP archive, as the
// export dialog does, and prints how long the UI thread's event loop went without a turn at worst,
// as a share of the export's time, beside the same figure for the idle loop (the machine's own
// noise). Median of five runs.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/async/clock.h"
#include "core/utils/app_logger.h"
#include "features/log_export/data/datasources/io_application_log_file_source.h"
#include "features/log_export/data/services/libarchive_application_log_archive_writer.h"
#include "features/log_export/domain/usecases/export_application_logs_use_case.h"

namespace {

constexpr int kDefaultRuns = 5;

const char kLogExportBenchUsage[] =
    "usage: log_export_bench [--runs N (5)]\n"
    "Writes six 10 MiB log files into a private temporary folder, exports them into one ZIP archive\n"
    "as the export dialog does, and prints the UI thread's longest gap between event-loop turns as a\n"
    "share of the export time (median of the runs), and the same gap over an idle second.\n";
constexpr int kFiles = 6;
// 10485760 bytes per file, so one export reads about 63 MB of log text in all.
constexpr qint64 kFileBytes = 10 * 1024 * 1024;

// Log lines as the logger writes them, varied enough that they do not compress to nothing.
void writeLogFile(const QString& path, int seed) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    // The seed sets the starting state, so the six files differ from each other but have the same
    // contents on every start of the program.
    quint32 state = 2166136261u ^ quint32(seed);
    qint64 written = 0;
    int n = 0;
    // Stops after the line that reaches the limit, so a file can be longer than kFileBytes by less
    // than one line.
    while (written < kFileBytes) {
        // The product is meant to overflow; unsigned arithmetic simply wraps at 32 bits.
        state = state * 1664525u + 1013904223u;
        const QByteArray line = QStringLiteral(
                                    "2026-03-04T05:%1:%2.%3 | INFO  | LocalCameraStream         | "
                                    "frame %4 delivered in %5 us | device=/dev/video%6, bytes=%7\n")
                                    .arg((n / 600) % 60, 2, 10, QLatin1Char('0'))
                                    .arg((n / 10) % 60, 2, 10, QLatin1Char('0'))
                                    .arg(state % 1000, 3, 10, QLatin1Char('0'))
                                    .arg(n)
                                    .arg(state % 40000)
                                    .arg(state % 4)
                                    .arg(state)
                                    .toUtf8();
        file.write(line);
        written += line.size();
        ++n;
    }
}

// Runs one export, noting its failure, and says when it is done.
QCoro::Task<> exportInto(zv::ExportApplicationLogsUseCase* useCase, QList<zv::ApplicationLogFile> files,
                         QString target, QString* failure, bool* done) {
    // The exception is kept as text and the flag is set on both ways out, since runOnce() turns
    // its loop until it sees the flag and only then looks at the failure.
    try {
        auto writing = useCase->exportLogs(target, QStringLiteral("bench"), files);
        co_await std::move(writing);
    } catch (const std::exception& e) {
        *failure = QString::fromUtf8(e.what());
    }
    *done = true;
}

QCoro::Task<> listInto(zv::ApplicationLogFileSource* source, QList<zv::ApplicationLogFile>* files,
                       bool* done) {
    auto listing = source->listLogFiles();
    *files = co_await std::move(listing);
    *done = true;
}

struct RunFigures {
    double exportMs = 0;
    double longestGapMs = 0;
    double gapEndedAtMs = 0;  // when the longest gap ended, from the export's start
    qint64 archiveBytes = 0;
};

// A 1 ms timer on the UI thread notes when it gets its turn, and the longest time between two
// turns is the gap. Ticks at 1, 2 and 40 ms give a gap of 38 ms that ended at 40. Even an
// undisturbed loop shows about 1 ms.
RunFigures runOnce(zv::ExportApplicationLogsUseCase& useCase, const QList<zv::ApplicationLogFile>& files,
                   const QString& target) {
    QElapsedTimer clock;
    double longestGap = 0;
    // Zero stands for the start of the clock, so the time until the first tick counts as a gap
    // too.
    qint64 lastTurn = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    double gapEndedAt = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (double(now - lastTurn) / 1e6 > longestGap) {
            longestGap = double(now - lastTurn) / 1e6;
            gapEndedAt = double(now) / 1e6;
        }
        lastTurn = now;
    });
    bool done = false;
    QString failure;
    // Clock and timer start before the export, because the coroutine runs at once up to its first
    // suspension, and that stretch blocks the loop as well.
    clock.start();
    ticker.start();
    auto task = exportInto(&useCase, files, target, &failure, &done);
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const qint64 end = clock.nsecsElapsed();
    ticker.stop();
    if (!failure.isEmpty()) qFatal("export failed: %s", qPrintable(failure));
    // The time from the last tick to the end is a gap that no tick reports. With the last tick at
    // 90 ms and the end at 120 ms it is 30 ms, and it replaces a shorter maximum here and in the
    // result below.
    if (double(end - lastTurn) / 1e6 > longestGap) gapEndedAt = double(end) / 1e6;
    return {double(end) / 1e6, std::max(longestGap, double(end - lastTurn) / 1e6), gapEndedAt,
            QFileInfo(target + QStringLiteral("/bench.zip")).size()};
}

// The longest gap of the same ticker while nothing else runs.
double idleLongestGapMs(int ms) {
    QElapsedTimer clock;
    double longestGap = 0;
    qint64 lastTurn = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, double(now - lastTurn) / 1e6);
        lastTurn = now;
    });
    clock.start();
    ticker.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return longestGap;
}

}  // namespace

int main(int argc, char** argv) {
    int runCount = kDefaultRuns;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--help" || arg == "-h") {
            std::fputs(kLogExportBenchUsage, stdout);
            return 0;
        }
        if (arg == "--runs" && i + 1 < argc) {
            // Zero, a negative number and text that is no number all become one run, so there is
            // always a median to take.
            runCount = std::max(1, QByteArray(argv[++i]).toInt());
        } else {
            std::fputs(kLogExportBenchUsage, stderr);
            return 2;
        }
    }
    QCoreApplication app(argc, argv);
    // Holds both the logs and the archive; the folder is deleted when main returns.
    QTemporaryDir tmp;
    QString logs = tmp.path() + QStringLiteral("/logs");  // not const: the resolvers return copies of it
    QDir().mkpath(logs);
    // Yields app.log and app.log.1 to app.log.5, with the index serving as the seed too.
    for (int i = 0; i < kFiles; ++i)
        writeLogFile(logs + (i == 0 ? QStringLiteral("/app.log") : QStringLiteral("/app.log.%1").arg(i)), i);

    zv::AppLogger::Options options;
    options.directoryResolver = [&] { return logs; };
    // The empty handlers keep what the logger hands to them off the console, whose output would
    // otherwise fall into the measured time.
    options.developerLog = [](const zv::LogEntry&) {};
    options.printer = [](const QString&) {};
    zv::AppLogger logger(std::move(options));
    zv::IoApplicationLogFileSource source([&] { return logs; });
    zv::LibarchiveApplicationLogArchiveWriter writer;
    zv::ExportApplicationLogsUseCase useCase(
        source, [&] { return tmp.path(); }, zv::SystemClock::instance(), logger, writer);
    // Listed once, outside the measurement; every run exports this same list.
    QList<zv::ApplicationLogFile> files;
    bool listed = false;
    auto collecting = listInto(&source, &files, &listed);
    while (!listed) QCoreApplication::processEvents();

    std::vector<RunFigures> runs;
    runs.reserve(size_t(runCount));
    for (int i = 0; i < runCount; ++i)
        runs.push_back(runOnce(useCase, files, tmp.path() + QStringLiteral("/out")));
    // Sorts by the share of the export time and not by the gap itself: 20 ms of 1000 ms (2 %)
    // comes before 15 ms of 500 ms (3 %).
    std::sort(runs.begin(), runs.end(), [](const RunFigures& a, const RunFigures& b) {
        return a.longestGapMs / a.exportMs < b.longestGapMs / b.exportMs;
    });
    // The median is one whole run, so its gap, time and archive size belong together. It refers
    // into the sorted vector, which must not change from here on.
    const RunFigures& median = runs[runs.size() / 2];
    std::printf("log_export_bench: %d files of %lld bytes, archive %lld bytes\n", kFiles,
                static_cast<long long>(kFileBytes), static_cast<long long>(median.archiveBytes));
    // Prints the runs by ascending share, not in the order in which they were made.
    for (const RunFigures& r : runs)
        std::printf("  run: export %.1f ms, longest UI gap %.2f ms (%.2f %%), ended at %.1f ms\n", r.exportMs,
                    r.longestGapMs, 100.0 * r.longestGapMs / r.exportMs, r.gapEndedAtMs);
    std::printf("median: export %.1f ms, longest UI gap %.2f ms = %.2f %% of the export time\n",
                median.exportMs, median.longestGapMs, 100.0 * median.longestGapMs / median.exportMs);
    std::printf("idle loop over 1 s: longest gap %.2f ms\n", idleLongestGapMs(1000));
    return 0;
}
