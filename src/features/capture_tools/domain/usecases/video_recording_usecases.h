#pragma once

#include <chrono>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "features/capture_tools/domain/entities/capture_target.h"
#include "features/capture_tools/domain/entities/video_recording.h"

namespace zv {

class MainPreviewRecordingService;

// Starts recording the target's stream into the output path. Throws RecordingValidationException
// for a target without a size or rate, RecordingStateException when it records already, and
// RecordingException for the rest.
class StartVideoRecordingUseCase {
public:
    explicit StartVideoRecordingUseCase(MainPreviewRecordingService& service) : service_(service) {}

    QCoro::Task<RecordingSession> operator()(VideoEncodeType encodeType, QString outputPath,
                                             CaptureTarget target) const;

private:
    MainPreviewRecordingService& service_;
};

// Finishes the recording of a stream. Throws RecordingStateException when none runs and
// RecordingException for the rest.
class StopVideoRecordingUseCase {
public:
    explicit StopVideoRecordingUseCase(MainPreviewRecordingService& service) : service_(service) {}

    QCoro::Task<RecordingSession> operator()(std::optional<std::chrono::microseconds> expectedDuration,
                                             LocalCameraStreamKey key) const;

private:
    MainPreviewRecordingService& service_;
};

}  // namespace zv
