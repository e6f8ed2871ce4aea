#pragma once

#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/capture_tools/domain/entities/video_recording.h"
#include "features/local_camera/domain/entities/streaming/local_camera_stream_key.h"

namespace zv {

// Recording of a running preview stream into a video file.
class MainPreviewRecordingService {
public:
    virtual ~MainPreviewRecordingService() = default;
    // Throws CaptureToolException (and its kinds).
    virtual QCoro::Task<RecordingSession> startRecording(RecordingStartRequest request,
                                                         LocalCameraStreamKey key) = 0;
    virtual QCoro::Task<RecordingSession> stopRecording(
        LocalCameraStreamKey key, std::optional<std::chrono::microseconds> expectedDuration) = 0;
    virtual bool isRecording(const LocalCameraStreamKey& key) const = 0;
};

}  // namespace zv
