/*
 * Takes stock of what is still alive in the process or left on disk after the window closes. The
 * counts are read once, from the simulated SDK and from the kernel's list of this process's
 * threads, and travel in a plain struct; the two text functions work from that struct alone, so
 * both speak of the same moment. The search for leftover folders stands apart and looks at the
 * disk itself.
 */
#include "tour_exit_checks.h"

#include <dlfcn.h>

#include <QDir>
#include <QFile>

#include "frame_stats.h"

namespace zv::tour {

namespace {

// The name the video output's RTSP workers give their threads.
constexpr char kRtspWorkerName[] = "framepost-rtsp";
// The log export's worker; it ends with its dialog.
constexpr char kLogExportWorkerName[] = "zv-log-export";

// Linux keeps at most 15 characters of a thread name, so a longer name here would never match;
// "framepost-rtsp" has 14.
int threadsNamed(const QByteArray& name) {
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        // The kernel ends comm with a newline, hence the trim. A thread that ends after the
        // listing has no file to open and is not counted.
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name) ++count;
    }
    return count;
}

}  // namespace

ExitCounts readExitCounts() {
    ExitCounts counts;
    // Only a copy already in the program is asked; none means no simulated camera was ever used.
    if (void* sdk = ::dlopen("libzantrisdk_plugin.so", RTLD_NOW | RTLD_NOLOAD)) {
        if (auto stats =
                reinterpret_cast<ZantrisdkSimHandleStatsFn>(::dlsym(sdk, "zantrisdk_sim_handle_stats"))) {
            ZantrisdkSimHandleStats s{};
            // The counts stay at zero with sdkLoaded false unless both the library and this
            // function are found.
            stats(&s);
            counts.sdkLoaded = true;
            counts.openCameras = s.openCameras;
            counts.streamingCameras = s.streamingCameras;
        }
        ::dlclose(sdk);
    }
    counts.rtspWorkers = threadsNamed(kRtspWorkerName);
    counts.logExportWorkers = threadsNamed(kLogExportWorkerName);
    return counts;
}

QStringList exitLeftovers(const ExitCounts& counts) {
    QStringList left;
    if (counts.streamingCameras > 0)
        left << QStringLiteral("the simulated SDK still streams %1 camera handle(s)")
                    .arg(counts.streamingCameras);
    if (counts.openCameras > 0)
        left
            << QStringLiteral("the simulated SDK still has %1 open camera handle(s)").arg(counts.openCameras);
    if (counts.rtspWorkers > 0)
        left << QStringLiteral("%1 RTSP worker(s) still running").arg(counts.rtspWorkers);
    if (counts.logExportWorkers > 0)
        left << QStringLiteral("%1 log export worker(s) still running").arg(counts.logExportWorkers);
    return left;
}

QString describeExitCounts(const ExitCounts& counts) {
    const QString sdk = counts.sdkLoaded ? QStringLiteral("%1 open and %2 streaming camera handle(s)")
                                               .arg(counts.openCameras)
                                               .arg(counts.streamingCameras)
                                         : QStringLiteral("the simulated SDK was not loaded");
    // The SDK text goes in first with its own numbers already filled in, so the second arg() finds
    // just %2 to replace.
    return QStringLiteral("after the close: %1, %2 RTSP worker(s)").arg(sdk).arg(counts.rtspWorkers);
}

QStringList firmwarePrivateFolders(const QString& home) {
    const QDir firmware(QDir(home).filePath(QStringLiteral(".local/share/ZantriViewer/firmware")));
    QStringList left;
    // The names start with a dot, so QDir::Hidden is needed to list them at all. A missing
    // firmware folder gives an empty list.
    const QStringList names =
        firmware.entryList({QStringLiteral(".update-*"), QStringLiteral(".firmware-download-*")},
                           QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& name : names) left << firmware.filePath(name);
    return left;
}

}  // namespace zv::tour
