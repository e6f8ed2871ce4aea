#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "core/async/clock.h"
#include "features/capture_tools/domain/services/main_preview_recording_service.h"
#include "features/local_camera/data/services/streaming/local_camera_one_shot.h"
#include "features/local_camera/domain/services/streaming/local_camera_frame_sink.h"

namespace zv {

class CaptureFrameEncoder;
class Clipwright;
class LocalCameraStreamOrchestrator;

// Hands every CPU-readable frame of a recorded preview stream to the recording plug-in. The
// plug-in takes no DMA frames, so the stream runs in regular-frame mode while it records. Only
// borrows frames; its failures never end the stream. At most one recording per stream.
//
// A recording also ends without being asked: when its stream ends, and at the first frame the
// plug-in cannot record (its file could not be written, say), which ends the recording at once
// instead of failing every later frame. A stop asked for meanwhile waits for that end and gets its
// outcome.
class MainPreviewRecordingFrameSink : public LocalCameraFrameSink, public MainPreviewRecordingService {
public:
    // Hears a recording this sink ended by itself that did not end as a whole file, with the
    // sentence for the user ("Failed to stop video recording: Cannot write ...").
    using RecordingEndReporter = std::function<void(const LocalCameraStreamKey& key, const QString& message)>;

    MainPreviewRecordingFrameSink(LocalCameraStreamOrchestrator& orchestrator, Clipwright& clipwright,
                                  const CaptureFrameEncoder& encoder,
                                  const Clock& clock = SystemClock::instance());
    ~MainPreviewRecordingFrameSink() override;

    void setRecordingEndReporter(RecordingEndReporter reporter) { reportEnd_ = std::move(reporter); }

    QCoro::Task<RecordingSession> startRecording(RecordingStartRequest request,
                                                 LocalCameraStreamKey key) override;
    QCoro::Task<RecordingSession> stopRecording(
        LocalCameraStreamKey key, std::optional<std::chrono::microseconds> expectedDuration) override;
    // Also while a recording that ended by itself is still being finished.
    bool isRecording(const LocalCameraStreamKey& key) const override {
        return recordings_.contains(key) || endings_.contains(key);
    }

    QCoro::Task<> onStart(const LocalCameraStreamSession& session) override;
    QCoro::Task<> onFrame(const LocalCameraFramePacket& packet) override;
    QCoro::Task<> onStop(const LocalCameraStreamSession& session) override;
    QCoro::Task<> onError(const LocalCameraStreamErrorEvent& event) override;
    LocalCameraFrameSinkFailurePolicy failurePolicy() const override {
        return LocalCameraFrameSinkFailurePolicy::nonFatal;
    }

    // Whether the plug-in is finishing a recording's file (asked to stop, or its stream ended).
    bool isFinishingAFile() const { return finishing_ > 0; }
    // Ends once no recording's file is being finished; the program's close waits on it, so that it
    // does not end while the plug-in writes a file's end.
    QCoro::Task<> filesFinished() const;

private:
    struct Recording {
        RecordingSession session;
        qint64 startedMs = 0;
        bool previousPreferDma = false;
        // Frames the plug-in refused; a recording with gaps is not reported as a plain success.
        int refusedFrames = 0;
    };

    // A recording that ended by itself, while its file is finished.
    struct Ending {
        LocalCameraOneShot done;
        std::optional<RecordingSession> session;
        std::exception_ptr failure;
    };

    // A finish that fails (or finds the file gone) logs one line, whenFailed and why.
    QCoro::Task<RecordingSession> finish(LocalCameraStreamKey key, bool restoreFrameMode,
                                         std::optional<std::chrono::microseconds> expectedDuration,
                                         QString whenFailed);
    // Finishes a recording nobody asked to stop: after its stream ended (the frame mode is left
    // alone), or after the plug-in refused a frame for `cause` (the stream goes on in its mode).
    QCoro::Task<> endByItself(LocalCameraStreamKey key, std::optional<QString> cause);
    QCoro::Task<> restoreAfterFailedStart(LocalCameraStreamKey key, bool previousPreferDma);
    std::chrono::microseconds elapsedSince(qint64 startedMs) const;

    LocalCameraStreamOrchestrator& orchestrator_;
    Clipwright& clipwright_;
    const CaptureFrameEncoder& encoder_;
    const Clock& clock_;
    RecordingEndReporter reportEnd_;
    // Finishes under way.
    int finishing_ = 0;
    std::unordered_set<LocalCameraStreamKey> running_;
    std::unordered_map<LocalCameraStreamKey, Recording> recordings_;
    // shared: a stop that asks meanwhile waits on it, whether the ending is still listed or not
    std::unordered_map<LocalCameraStreamKey, std::shared_ptr<Ending>> endings_;
    // shared: a start or stop under way looks at it after it resumes, whether this sink is gone or not
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zv
