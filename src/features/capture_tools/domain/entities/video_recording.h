#pragma once

#include <chrono>
#include <optional>

#include <QDateTime>
#include <QString>

#include "features/capture_tools/domain/entities/capture_media_formats.h"
#include "features/local_camera/domain/entities/streaming/local_camera_stream_key.h"

namespace zv {

// "HH:MM:SS"; the hours do not wrap at 24 and may take more than two digits.
QString formatRecordingDuration(std::chrono::microseconds duration);

// What the record button and its clock show of the recording.
struct VideoRecordingEntity {
    bool isRecording = false;
    std::optional<QString> outputPath;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<int> fps;
    std::optional<QDateTime> startTime;
    std::optional<std::chrono::microseconds> duration;

    static VideoRecordingEntity idle() { return {}; }
    static VideoRecordingEntity startRecording(int fps, int height, QString outputPath, int width,
                                               QDateTime now);

    VideoRecordingEntity updateDuration(std::chrono::microseconds elapsed) const;
    VideoRecordingEntity stopRecordingWithDuration(std::chrono::microseconds finalDuration) const;
    // "00:00:00" without a duration.
    QString formattedDuration() const;

    friend bool operator==(const VideoRecordingEntity&, const VideoRecordingEntity&) = default;
};

struct RecordingStartRequest {
    QString outputPath;
    int width = 0;
    int height = 0;
    int pixelFormat = 0;
    int fps = 0;
    VideoEncodeType videoEncodeType = VideoEncodeType::h264;

    friend bool operator==(const RecordingStartRequest&, const RecordingStartRequest&) = default;
};

// Frames handed to a recording that are not in its file.
struct RecordingFrameLoss {
    std::int64_t received = 0;
    // The encoder could not keep up.
    std::int64_t behindEncoder = 0;
    // They came faster than the recording's frame rate.
    std::int64_t overRate = 0;

    std::int64_t missing() const { return behindEncoder + overRate; }
    // "12 of 600 frames could not be recorded: the encoder could not keep up"; the rate is the
    // recording's, for the frames that came faster.
    QString sentence(int fps) const;

    friend bool operator==(const RecordingFrameLoss&, const RecordingFrameLoss&) = default;
};

struct RecordingSession {
    LocalCameraStreamKey streamKey;
    QString outputPath;
    int width = 0;
    int height = 0;
    int pixelFormat = 0;
    int fps = 0;
    VideoEncodeType videoEncodeType = VideoEncodeType::h264;
    QDateTime startTime;
    std::optional<QDateTime> endTime;
    std::optional<std::chrono::microseconds> duration;
    // Set when the finished file lacks frames that were handed to it.
    std::optional<RecordingFrameLoss> frameLoss;

    // Keeps the old duration when none is given.
    RecordingSession stop(QDateTime end, std::optional<std::chrono::microseconds> finalDuration) const;

    friend bool operator==(const RecordingSession&, const RecordingSession&) = default;
};

}  // namespace zv
