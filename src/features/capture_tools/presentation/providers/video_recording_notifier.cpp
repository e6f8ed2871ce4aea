/*
 * Carries a recording from the press to its end and shows it as one async state. The constructor
 * hooks up the tick timer and the target listener and puts off the folder read; later calls look
 * at that state first and leave when it does not fit. The start time in stopwatch_ is what the
 * ticks and both ways of ending measure from, so it is read before it is reset. The start and stop
 * coroutines copy what they need before they wait and check a QPointer afterwards, because the
 * notifier may be destroyed meanwhile.
 */
#include "features/capture_tools/presentation/providers/video_recording_notifier.h"

#include <QPointer>
#include <QTimer>

#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "core/utils/app_logger.h"
#include "features/capture_tools/domain/entities/capture_tool_event.h"
#include "features/capture_tools/domain/exceptions/capture_tools_exceptions.h"
#include "features/capture_tools/domain/usecases/manage_media_directory_usecase.h"
#include "features/capture_tools/domain/usecases/video_recording_usecases.h"
#include "features/capture_tools/presentation/providers/capture_preferences_notifier.h"
#include "features/capture_tools/presentation/providers/capture_tool_event_notifier.h"

namespace zv {

namespace {

const QString kVideoRecordingTag = QStringLiteral("VideoRecordingProvider");
const QString kStartRecordingPrefix = QStringLiteral("Failed to start video recording: ");
const QString kStopRecordingPrefix = QStringLiteral("Failed to stop video recording: ");

// Keeps the entity with its final length and the folder but drops the stream key, so a later
// change of target finds nothing left to reset.
VideoRecordingState stoppedState(const VideoRecordingState& v, std::chrono::microseconds length) {
    return {v.recording.stopRecordingWithDuration(length), v.currentDirectory, std::nullopt};
}

// A lost recording is no failure to stop: it says so itself.
QString stopFailureText(const QString& text) {
    return text.startsWith(kRecordingLostPrefix) ? text : withFailurePrefix(kStopRecordingPrefix, text);
}

}  // namespace

VideoRecordingNotifier::VideoRecordingNotifier(Dependencies use, const Clock& clock, int durationTickMs)
    : StateNotifier({}), use_(use), clock_(clock), durationTimer_(new QTimer(this)) {
    durationTimer_->setInterval(durationTickMs);
    connect(durationTimer_, &QTimer::timeout, this, [this] { tick(); });
    use_.currentTarget->listen(
        this, [this](const std::optional<CaptureTarget>& previous, const std::optional<CaptureTarget>& next) {
            targetChanged(previous, next);
        });
    // Until this runs the state is loading, so a start or stop returns at once. With this as the
    // context object, Qt drops the call if the notifier dies first.
    QTimer::singleShot(0, this, [this] { initialise(); });
}

VideoRecordingNotifier::~VideoRecordingNotifier() {
    durationTimer_->stop();
    stopwatch_.reset();
}

void VideoRecordingNotifier::initialise() {
    try {
        const QString folder = use_.mediaDirectory->getCurrentDirectory();
        setState({VideoRecordingState{VideoRecordingEntity::idle(), folder, std::nullopt}, std::nullopt});
    } catch (...) {
        // An error without a value: starting, stopping and syncing all return early on it.
        setState({std::nullopt, errorText(std::current_exception())});
    }
}

std::chrono::microseconds VideoRecordingNotifier::stopwatchElapsed() const {
    // Counts in whole milliseconds: a start at 5000 read at 7500 gives 2500 ms, returned as
    // 2,500,000 microseconds. Without a running stopwatch the result is zero.
    return std::chrono::milliseconds(stopwatch_ ? clock_.elapsedMs() - *stopwatch_ : 0);
}

void VideoRecordingNotifier::reportStopFailure(const QString& text) {
    use_.events->recordingFailed(stopFailureText(text));
}

QCoro::Task<> VideoRecordingNotifier::startRecording() {
    // The state does not say recording until the session arrives, so starting_ covers the wait in
    // between.
    if (!state().value || state().value->recording.isRecording || starting_) co_return;
    // Copied because the state may be replaced during the waits: the folder at the time of the
    // press decides the file path.
    const VideoRecordingState before = *state().value;
    const std::optional<CaptureTarget> target = use_.currentTarget->state();
    const Dependencies use = use_;
    if (!target) {
        use.events->recordingFailed(QStringLiteral("No local preview stream is active"));
        co_return;
    }
    QPointer<VideoRecordingNotifier> self(this);
    starting_ = true;
    // Looks at the pointer first, since the comparison goes through it. The captured locals live
    // in the coroutine frame and so last across each co_await.
    auto stillSameTarget = [&] {
        return self && isSameCaptureTarget(self->use_.currentTarget->state(), target);
    };

    std::exception_ptr failure;
    try {
        auto reading = use.preferences->future();
        const CapturePreferences preferences = co_await std::move(reading);
        // The target moved while the preferences were read: give up without an event, but clear
        // the flag, or no later press could start.
        if (!stillSameTarget()) {
            if (self) self->starting_ = false;
            co_return;
        }
        const QString path =
            use.mediaDirectory->generateMediaFilePath(before.currentDirectory, MediaType::video);
        if (!stillSameTarget()) {
            if (self) self->starting_ = false;
            co_return;
        }
        // Set before the stream is asked to record, so the start-up time counts. Set at 10000 with
        // the session arriving at 10300, the first one-second tick comes at about 11300 and shows
        // 1.3 s.
        stopwatch_ = clock_.elapsedMs();
        auto starting = (*use.startRecording)(preferences.videoEncodeType, path, *target);
        const RecordingSession session = co_await std::move(starting);
        if (!self) co_return;
        // From here isRecording in the new state takes over as the guard against a second start.
        starting_ = false;
        // Size, rate and path come from the session, not from the preferences. The stream key is
        // kept because stopRecording needs it and recordingEndedBySink compares against it.
        setState({VideoRecordingState{
                      VideoRecordingEntity::startRecording(session.fps, session.height, session.outputPath,
                                                           session.width, clock_.now()),
                      before.currentDirectory, session.streamKey},
                  std::nullopt});
        use.eventBus->publish(
            std::make_shared<const CaptureToolRecordingStartedEvent>(session.outputPath, clock_.now()));
        startDurationTimer();
        devLogInfo(QStringLiteral("Video recording started: ") + session.outputPath, kVideoRecordingTag);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared so that the next press can start afresh; the event below goes out even if the
    // notifier is gone.
    if (self) {
        self->starting_ = false;
        self->stopwatch_.reset();
    }
    const QString text = withFailurePrefix(kStartRecordingPrefix, errorText(failure));
    devLogError(QStringLiteral("Video recording did not start"), kVideoRecordingTag, text);
    use.events->recordingFailed(text);
}

void VideoRecordingNotifier::startDurationTimer() {
    durationTimer_->stop();
    durationTimer_->start();
}

void VideoRecordingNotifier::tick() {
    if (!state().value || !state().value->recording.isRecording || !stopwatch_) return;
    VideoRecordingState next = *state().value;
    // Measured anew from the start rather than summed, so late ticks add no drift: ticks at 1000
    // and 2040 ms give 1 s and 2.04 s.
    next.recording = next.recording.updateDuration(stopwatchElapsed());
    setState({next, std::nullopt});
}

QCoro::Task<> VideoRecordingNotifier::stopRecording(bool clearStateAfterStop, bool tolerateAlreadyStopped) {
    if (!state().value || !state().value->recording.isRecording) co_return;
    const VideoRecordingState v = *state().value;
    const Dependencies use = use_;
    durationTimer_->stop();
    // Taken before the reset below. Without a stopwatch the last ticked length serves, or zero if
    // there was no tick.
    const std::chrono::microseconds d =
        stopwatch_ ? stopwatchElapsed() : v.recording.duration.value_or(std::chrono::microseconds::zero());
    stopwatch_.reset();
    // Neither value nor error means loading: a second stop or a start returns at its first check,
    // and recordingEndedBySink leaves the report to this stop.
    setState({});

    // Without a key there is no stream to stop, so the state is settled here instead of staying in
    // loading. Only a stop that keeps its state reports this.
    if (!v.recordingStreamKey) {
        setState({clearStateAfterStop ? v.resetForInactiveStream() : stoppedState(v, d), std::nullopt});
        if (!clearStateAfterStop)
            use.events->recordingFailed(QStringLiteral("No recording stream is active"));
        co_return;
    }

    QPointer<VideoRecordingNotifier> self(this);
    std::exception_ptr failure;
    try {
        auto stopping = (*use.stopRecording)(d, *v.recordingStreamKey);
        const RecordingSession session = co_await std::move(stopping);
        if (!self) co_return;
        // The session's own length wins over the measured one: 9.9 s from the session replaces
        // 10.2 s from the stopwatch, which stays when the session gives none.
        const VideoRecordingState done =
            clearStateAfterStop ? v.resetForInactiveStream() : stoppedState(v, session.duration.value_or(d));
        setState({done, std::nullopt});
        // A stop that clears the state, as on a change of target, announces no saved file.
        if (!clearStateAfterStop) {
            std::optional<QString> note;
            if (session.frameLoss) note = session.frameLoss->sentence(session.fps) + QLatin1Char('.');
            use.events->recordingSaved(session.outputPath, std::move(note));
        }
        devLogInfo(
            QStringLiteral("Video recording stopped: ") + done.recording.outputPath.value_or(QString()),
            kVideoRecordingTag);
        devLogInfo(QStringLiteral("Recording duration: ") + done.recording.formattedDuration(),
                   kVideoRecordingTag);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Unlike a failed start, a failed stop goes unreported once the notifier is gone, since the
    // rest needs its members.
    if (!self) co_return;
    const QString text = errorText(failure);
    // Rethrown only to sort it by type. Other errors, and a state error that is not tolerated,
    // fall through to the common ending below.
    try {
        std::rethrow_exception(failure);
    } catch (const RecordingStateException&) {
        if (tolerateAlreadyStopped) {
            setState({v.resetForInactiveStream(), std::nullopt});
            devLogInfo(QStringLiteral("Video recording already stopped by preview lifecycle: ") +
                           v.recording.outputPath.value_or(QString()),
                       kVideoRecordingTag);
            co_return;
        }
    } catch (...) {
    }
    // Whatever failed, the sink records this stream no more (it lets go of a recording before it
    // asks the plug-in to finish it): showing the recording again would leave the button stuck.
    setState({clearStateAfterStop ? v.resetForInactiveStream() : stoppedState(v, d), std::nullopt});
    // Reported even when the state is cleared: only the tolerated case above stays silent.
    reportStopFailure(text);
}

bool VideoRecordingNotifier::recordingEndedBySink(const LocalCameraStreamKey& key, const QString& message) {
    // Loading: a stop is under way, and it hears this end from the sink and reports it.
    if (state().isLoading()) return true;
    // A recording without a key compares unequal to every key, so it gives false too.
    if (!state().value || !state().value->recording.isRecording || state().value->recordingStreamKey != key)
        return false;
    const VideoRecordingState v = *state().value;
    durationTimer_->stop();
    const std::chrono::microseconds d =
        stopwatch_ ? stopwatchElapsed() : v.recording.duration.value_or(std::chrono::microseconds::zero());
    stopwatch_.reset();
    // Goes straight to the stopped state without loading, as there is nothing to wait for.
    setState({stoppedState(v, d), std::nullopt});
    devLogInfo(
        QStringLiteral("Video recording ended by itself: ") + v.recording.outputPath.value_or(QString()),
        kVideoRecordingTag);
    reportStopFailure(message);
    return true;
}

void VideoRecordingNotifier::targetChanged(const std::optional<CaptureTarget>& previous,
                                           const std::optional<CaptureTarget>& next) {
    // While loading, a stop is already under way, so a change of target has nothing to add.
    if (isSameCaptureTarget(previous, next) || !state().value) return;
    if (state().value->recording.isRecording) {
        devLogInfo(QStringLiteral("Capture target changed during recording - stopping video recording"),
                   kVideoRecordingTag);
        // Runs on; the notifier's own checks cover its end.
        stopRecording(true, true);
    } else if (state().value->recordingStreamKey) {
        setState({state().value->resetForInactiveStream(), std::nullopt});
    }
}

void VideoRecordingNotifier::syncDirectoryWithCapture() {
    if (!state().value) return;
    try {
        const QString folder = use_.mediaDirectory->getCurrentDirectory();
        // An unchanged folder sets no state, which spares the listeners a needless update.
        if (!state().value || folder == state().value->currentDirectory) return;
        // A copy with only the folder replaced: a running recording keeps its path and key, and
        // the next start uses the new folder.
        VideoRecordingState next = *state().value;
        next.currentDirectory = folder;
        setState({next, std::nullopt});
        devLogInfo(QStringLiteral("Video recording directory synced to: ") + folder, kVideoRecordingTag);
    } catch (...) {
        // Only logged: the previous folder stays in use.
        devLogInfo(QStringLiteral("Failed to sync video recording directory: ") +
                       errorText(std::current_exception()),
                   kVideoRecordingTag);
    }
}

}  // namespace zv
