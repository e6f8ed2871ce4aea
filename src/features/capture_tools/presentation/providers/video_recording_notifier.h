#pragma once

#include <chrono>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/async/clock.h"
#include "core/state/state_notifier.h"
#include "features/capture_tools/domain/entities/capture_target.h"
#include "features/capture_tools/domain/entities/video_recording.h"

class QTimer;

namespace zv {

class CapturePreferencesNotifier;
class CaptureToolEventNotifier;
class EventBus;
class ManageMediaDirectoryUseCase;
class StartVideoRecordingUseCase;
class StopVideoRecordingUseCase;

struct VideoRecordingState {
    VideoRecordingEntity recording;
    // The media folder recordings go to.
    QString currentDirectory;
    // The stream being recorded.
    std::optional<LocalCameraStreamKey> recordingStreamKey;

    // The idle entity, the same folder and no stream.
    VideoRecordingState resetForInactiveStream() const {
        return {VideoRecordingEntity::idle(), currentDirectory, {}};
    }
    QString formattedDuration() const { return recording.formattedDuration(); }

    friend bool operator==(const VideoRecordingState&, const VideoRecordingState&) = default;
};

// Loading until the media folder is known and during every stop; then a value, or the folder's error.
struct VideoRecordingAsyncState {
    std::optional<VideoRecordingState> value;
    std::optional<QString> error;

    bool isLoading() const { return !value && !error; }
    friend bool operator==(const VideoRecordingAsyncState&, const VideoRecordingAsyncState&) = default;
};

// Behind the record button: one recording at a time of the current capture target, with a clock
// that ticks every second. Reports through the capture-tool events and the event bus, never by
// failing. A change of target stops the recording quietly.
class VideoRecordingNotifier : public StateNotifier<VideoRecordingAsyncState> {
public:
    using CurrentTarget = StateNotifier<std::optional<CaptureTarget>>;

    // Borrowed, each for the life of the notifier.
    struct Dependencies {
        const StartVideoRecordingUseCase* startRecording = nullptr;
        const StopVideoRecordingUseCase* stopRecording = nullptr;
        const ManageMediaDirectoryUseCase* mediaDirectory = nullptr;
        CurrentTarget* currentTarget = nullptr;
        CapturePreferencesNotifier* preferences = nullptr;
        CaptureToolEventNotifier* events = nullptr;
        EventBus* eventBus = nullptr;
    };

    static constexpr int kDurationTickMs = 1000;

    // Reads the media folder on the next turn of the event loop.
    explicit VideoRecordingNotifier(Dependencies use, const Clock& clock = SystemClock::instance(),
                                    int durationTickMs = kDurationTickMs);
    ~VideoRecordingNotifier() override;

    QCoro::Task<> startRecording();
    QCoro::Task<> stopRecording(bool clearStateAfterStop = false, bool tolerateAlreadyStopped = false);
    void syncDirectoryWithCapture();
    // The recording sink ended the recording of `key` by itself and not as a whole file: the clock
    // stops, the button goes back to idle and the message is reported. True when this notifier
    // reports it (its recording, or a stop under way that hears the same end); false when it knows
    // no such recording.
    bool recordingEndedBySink(const LocalCameraStreamKey& key, const QString& message);

private:
    void initialise();
    void targetChanged(const std::optional<CaptureTarget>& previous,
                       const std::optional<CaptureTarget>& next);
    void startDurationTimer();
    void tick();
    std::chrono::microseconds stopwatchElapsed() const;
    void reportStopFailure(const QString& text);

    Dependencies use_;
    const Clock& clock_;
    QTimer* durationTimer_;
    // The running recording's start on the clock, while one is measured.
    std::optional<qint64> stopwatch_;
    // A start is under way: a second press must not replace its stopwatch.
    bool starting_ = false;
};

}  // namespace zv
