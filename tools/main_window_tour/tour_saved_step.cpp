// The saved step: the file of the last snapshot or recording the capture tools reported is there and
// opens (a picture that reads, a video that plays through); the newest log archive; the settings file.
#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/di/provider_container.h"
#include "core/platform/app_directories.h"
#include "core/utils/regular_file.h"
#include "features/capture_tools/di/capture_tools_providers.h"
#include "features/capture_tools/presentation/providers/capture_tool_event_notifier.h"
#include "features/capture_tools/presentation/providers/video_recording_notifier.h"
#include "tour_file_checks.h"
#include "tour_player.h"

namespace zv::tour {

namespace {

// How many pictures a recording holds depends on how fast the machine encodes them (a slow encoder
// leaves frames out); that it plays its pictures through holds at any load.
constexpr int kMinRecordedFrames = 1;

}  // namespace

// Answers as the other steps do: an empty string when the check holds, else the reason. The logs
// and settings targets look at files on disk and need no capture event; a target other than
// recording is checked as a snapshot.
QString Player::runSaved(const Step& step) {
    if (step.target == QStringLiteral("logs")) return runSavedLogs();
    if (step.target == QStringLiteral("settings")) return runSavedSettings();
    const bool recording = step.target == QStringLiteral("recording");
    const auto event = container_.read(captureToolEventProvider).state();
    const auto wanted =
        recording ? CaptureToolEvent::Kind::recordingSaved : CaptureToolEvent::Kind::snapshotSaved;
    if (!event) return QStringLiteral("nothing was saved yet");
    // Only the current event counts, so a snapshot saved after a recording makes a check for the
    // recording fail here, even though its file was written.
    if (event->kind != wanted)
        return QStringLiteral("the last capture event is not a saved %1: %2").arg(step.target, event->text);
    // For both saved kinds the event's text is the path of the file, not a message to show.
    const QString& path = event->text;
    if (!recording) {
        const QString why = checkPictureOpens(path);
        if (!why.isEmpty()) return why;
        std::printf("main_window_tour: snapshot opens: %s\n", qPrintable(path));
    } else {
        VideoFacts facts;
        const QString why = checkVideoPlays(path, kMinRecordedFrames, &facts);
        if (!why.isEmpty()) return why;
        std::printf("main_window_tour: recording plays: %s (%d pictures, %d x %d, %s, %.1f s)\n",
                    qPrintable(path), facts.frames, facts.width, facts.height, qPrintable(facts.codec),
                    facts.seconds);
    }
    std::fflush(stdout);
    return {};
}

QString Player::runSavedSettings() {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/ZantriViewer/ZantriViewer.ini");
    RegularFile file = RegularFile::openForReading(path, RegularFile::Links::refuse);
    if (!file.isOpen()) return QStringLiteral("settings file %1: %2").arg(path, file.problem());
    // The test is on the optional, not on the bytes: an empty array would pass, split into one
    // empty piece and print nothing.
    const std::optional<QByteArray> bytes = file.readAll(64 * 1024);
    if (!bytes) return QStringLiteral("settings file %1: %2").arg(path, file.problem());
    for (const QByteArray& line : bytes->split('\n')) {
        // A file ending in a newline splits into a last empty piece, which is left out here along
        // with blank lines.
        if (!line.isEmpty()) std::printf("main_window_tour: settings file line: %s\n", line.constData());
    }
    std::fflush(stdout);
    return {};
}

QString Player::runSavedLogs() {
    // The export proposes the documents folder, so the newest archive there is the last one.
    const QDir documents(AppDirectories::documentsWithFallback());
    // QDir::Time puts the latest modified file first, so first() below is the newest whatever its
    // name says. QDir::Files keeps out a folder that matches the pattern.
    const QFileInfoList archives =
        documents.entryInfoList({QStringLiteral("ZantriViewer_logs_*.zip")}, QDir::Files, QDir::Time);
    if (archives.isEmpty()) return QStringLiteral("no log archive in %1").arg(documents.path());
    const QString path = archives.first().filePath();
    QStringList names;
    const QString why = checkZipHolds(path, QStringLiteral("app.log"), &names);
    if (!why.isEmpty()) return why;
    std::printf("main_window_tour: log archive holds %s: %s\n", qPrintable(names.join(QStringLiteral(", "))),
                qPrintable(path));
    std::fflush(stdout);
    return {};
}

QString Player::runRecording(const Step& step) {
    if (step.target == QStringLiteral("slow-encoder")) {
        // The simulated plug-in reads it when a recording starts.
        if (step.ms == 0) {
            // Zero takes the variable away instead of setting it to "0". Either change holds for
            // the whole process and stays for later steps until another one alters it.
            qunsetenv("CLIPWRIGHT_SIM_ENCODE_DELAY_MS");
        } else {
            qputenv("CLIPWRIGHT_SIM_ENCODE_DELAY_MS", QByteArray::number(step.ms));
        }
        return {};
    }
    const auto& state = container_.read(videoRecordingProvider).state();
    // The order matters: the value must be there before its recording is read, and outputPath is
    // dereferenced right below.
    if (!state.value || !state.value->recording.isRecording || !state.value->recording.outputPath)
        return QStringLiteral("no recording runs");
    const QString folder = QFileInfo(*state.value->recording.outputPath).absolutePath();
    // Everything in the folder goes, not just the recording: for /a/b/c.mp4 that is all of /a/b.
    // On failure, part of it may already be gone, as Qt carries on past what it cannot delete.
    if (!QDir(folder).removeRecursively()) return QStringLiteral("could not delete %1").arg(folder);
    std::printf("main_window_tour: deleted the recording's folder %s\n", qPrintable(folder));
    std::fflush(stdout);
    return {};
}

QString Player::runFixture(const Step& step) {
    const QString source = QStringLiteral(ZV_TOUR_FIXTURES_DIR) + QLatin1Char('/') + step.target;
    if (!QFile::exists(source)) return QStringLiteral("no fixture named %1 beside the tour").arg(step.target);
    const QString target = QDir::home().filePath(step.target);
    // QFile::copy does not overwrite, so a file left from an earlier run would fail the step. The
    // result is not needed: a missing file is fine, and one that cannot be removed makes the copy
    // fail.
    QFile::remove(target);
    if (!QFile::copy(source, target))
        return QStringLiteral("could not copy %1 to %2").arg(step.target, target);
    return {};
}

}  // namespace zv::tour
