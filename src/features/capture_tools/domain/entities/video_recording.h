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

    // Keeps the old duration when none is given.
    RecordingSession stop(QDateTime end, std::optional<std::chrono::microseconds> finalDuration) const;

    friend bool operator==(const RecordingSession&, const RecordingSession&) = default;
};

}  // namespace zv
