#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "core/async/clock.h"
#include "features/capture_tools/domain/services/main_preview_recording_service.h"
#include "features/local_camera/domain/services/streaming/local_camera_frame_sink.h"

namespace zv {

class CaptureFrameEncoder;
class Clipwright;
class LocalCameraStreamOrchestrator;

// Hands every CPU-readable frame of a recorded preview stream to the recording plug-in. The
// plug-in takes no DMA frames, so the stream runs in regular-frame mode while it records. Only
// borrows frames; its failures never end the stream. At most one recording per stream.
class MainPreviewRecordingFrameSink : public LocalCameraFrameSink, public MainPreviewRecordingService {
public:
    // Hears the failure text when a recording that its stream's end finished could not be completed.
    using FinishFailureReporter = std::function<void(const QString& message)>;

    MainPreviewRecordingFrameSink(LocalCameraStreamOrchestrator& orchestrator, Clipwright& clipwright,
                                  const CaptureFrameEncoder& encoder,
                                  const Clock& clock = SystemClock::instance());
    ~MainPreviewRecordingFrameSink() override;

    void setFinishFailureReporter(FinishFailureReporter reporter) {
        reportFinishFailure_ = std::move(reporter);
    }

    QCoro::Task<RecordingSession> startRecording(RecordingStartRequest request,
                                                 LocalCameraStreamKey key) override;
    QCoro::Task<RecordingSession> stopRecording(
        LocalCameraStreamKey key, std::optional<std::chrono::microseconds> expectedDuration) override;
    bool isRecording(const LocalCameraStreamKey& key) const override { return recordings_.contains(key); }

    QCoro::Task<> onStart(const LocalCameraStreamSession& session) override;
    QCoro::Task<> onFrame(const LocalCameraFramePacket& packet) override;
    QCoro::Task<> onStop(const LocalCameraStreamSession& session) override;
    QCoro::Task<> onError(const LocalCameraStreamErrorEvent& event) override;
    LocalCameraFrameSinkFailurePolicy failurePolicy() const override {
        return LocalCameraFrameSinkFailurePolicy::nonFatal;
    }

private:
    struct Recording {
        RecordingSession session;
        qint64 startedMs = 0;
        bool previousPreferDma = false;
        // Frames the plug-in refused; a recording with gaps is not reported as a plain success.
        int refusedFrames = 0;
    };

    QCoro::Task<RecordingSession> finish(LocalCameraStreamKey key, bool restoreFrameMode,
                                         std::optional<std::chrono::microseconds> expectedDuration);
    QCoro::Task<> finishAfterStreamEnded(LocalCameraStreamKey key);
    QCoro::Task<> restoreAfterFailedStart(LocalCameraStreamKey key, bool previousPreferDma);
    std::chrono::microseconds elapsedSince(qint64 startedMs) const;

    LocalCameraStreamOrchestrator& orchestrator_;
    Clipwright& clipwright_;
    const CaptureFrameEncoder& encoder_;
    const Clock& clock_;
    FinishFailureReporter reportFinishFailure_;
    std::unordered_set<LocalCameraStreamKey> running_;
    std::unordered_map<LocalCameraStreamKey, Recording> recordings_;
    // shared: a start or stop under way looks at it after it resumes, whether this sink is gone or not
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zv
