/*
 * Builds the values that describe a recording: its clock text, the state shown while it runs, the
 * sentence about lost frames and the closed session. The transitions return changed copies and
 * leave the object they are called on as it was, so a caller must keep the result. Times are
 * handed in by the caller; no clock is read here.
 */
#include "features/capture_tools/domain/entities/video_recording.h"

namespace zv {

QString formatRecordingDuration(std::chrono::microseconds duration) {
    const qint64 t = duration.count();
    // Integer division drops fractions. 3,725,900,000 microseconds give 1 hour, 62 - 60 = 2
    // minutes and 3725 - 62 * 60 = 5 seconds: "01:02:05".
    const qint64 hours = t / 3'600'000'000LL;
    const qint64 minutes = t / 60'000'000LL - hours * 60;
    const qint64 seconds = t / 1'000'000LL - (t / 60'000'000LL) * 60;
    // Padding never shortens, so 100 hours stay "100".
    auto two = [](qint64 v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    return two(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(seconds);
}

VideoRecordingEntity VideoRecordingEntity::startRecording(int fps, int height, QString outputPath, int width,
                                                          QDateTime now) {
    VideoRecordingEntity e;
    e.isRecording = true;
    e.outputPath = std::move(outputPath);
    e.width = width;
    e.height = height;
    e.fps = fps;
    e.startTime = std::move(now);
    e.duration = std::chrono::microseconds::zero();
    return e;
}

VideoRecordingEntity VideoRecordingEntity::updateDuration(std::chrono::microseconds elapsed) const {
    // A tick that arrives after the stop must not overwrite the final duration.
    if (!isRecording) return *this;
    VideoRecordingEntity copy = *this;
    copy.duration = elapsed;
    return copy;
}

VideoRecordingEntity VideoRecordingEntity::stopRecordingWithDuration(
    std::chrono::microseconds finalDuration) const {
    // The path, size, rate and start time stay readable after the stop.
    VideoRecordingEntity copy = *this;
    copy.isRecording = false;
    copy.duration = finalDuration;
    return copy;
}

QString VideoRecordingEntity::formattedDuration() const {
    return duration ? formatRecordingDuration(*duration) : QStringLiteral("00:00:00");
}

QString RecordingFrameLoss::sentence(int fps) const {
    const QString head =
        QStringLiteral("%1 of %2 frames could not be recorded: ").arg(missing()).arg(received);
    const QString behind = QStringLiteral("the encoder could not keep up");
    const QString faster =
        QStringLiteral("the camera sent more frames than the recording's %1 frames per second").arg(fps);
    if (overRate == 0) return head + behind;
    if (behindEncoder == 0) return head + faster;
    // With both causes each gets its own count: 8 behind and 4 over the rate read "... could not
    // keep up (8), and the camera sent more ... (4)".
    return head + behind + QStringLiteral(" (%1), and ").arg(behindEncoder) + faster +
           QStringLiteral(" (%1)").arg(overRate);
}

RecordingSession RecordingSession::stop(QDateTime end,
                                        std::optional<std::chrono::microseconds> finalDuration) const {
    RecordingSession copy = *this;
    copy.endTime = std::move(end);
    if (finalDuration) copy.duration = finalDuration;
    return copy;
}

}  // namespace zv
