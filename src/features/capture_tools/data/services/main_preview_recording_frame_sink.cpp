/*
 * Records preview streams through the Clipwright plug-in, one entry in recordings_ per stream key.
 * startRecording switches the stream to regular frames, opens the file and adds the entry; onFrame
 * then lends each regular frame to the encoder. Both a requested stop and an ending forced by the
 * stream or by a refused frame go through finish, which removes the entry, has the plug-in close
 * the file and judges the result from its answer, the disk and the refused frames. An ending
 * nobody asked for is also listed in endings_, so that a stop can share its outcome. Coroutines
 * hold a weak copy of alive_ and check it after waiting before they touch members again.
 */
#include "features/capture_tools/data/services/main_preview_recording_frame_sink.h"

#include <chrono>

#include <QDir>
#include <QFileInfo>

#include "clipwright/clipwright.h"
#include "core/async/async.h"
#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "embedder/plugin_host.h"
#include "features/capture_tools/data/services/capture_frame_encoder.h"
#include "features/capture_tools/domain/exceptions/capture_tools_exceptions.h"
#include "features/capture_tools/domain/services/capture_file_presence.h"
#include "features/local_camera/domain/services/streaming/local_camera_stream_orchestrator.h"

namespace zv {

namespace {

const QString kRecordingSinkTag = QStringLiteral("MainPreviewRecordingFrameSink");
const QString kRecordingStopPrefix = QStringLiteral("Failed to stop video recording: ");

// The plug-in's own message wins when there is one; otherwise the general text for the error code
// is used. The code travels in the exception beside the text.
CaptureToolException clipwrightFailure(const QString& prefix, ClipwrightError error,
                                       const std::optional<QString>& message = std::nullopt) {
    return CaptureToolException(prefix + message.value_or(clipwrightErrorMessage(error)),
                                clipwrightErrorCode(error));
}

// Closes the reason with a full stop because recordingCutShort puts another sentence after it:
// "Disk full" becomes "Disk full.", while "Disk full!" stays as it is.
QString asSentence(QString text) {
    if (!text.endsWith(QLatin1Char('.')) && !text.endsWith(QLatin1Char('!')) &&
        !text.endsWith(QLatin1Char('?')))
        text += QLatin1Char('.');
    return text;
}

// The failed end of a recording, with what became of its file: the plug-in keeps what it wrote and
// removes a file that holds nothing.
RecordingIncompleteException recordingCutShort(const QString& why, const QString& outputPath) {
    // The file is looked at when this is called, so call it only after the wait for the plug-in is
    // over; earlier, the size would say nothing about what is kept.
    const QFileInfo file(outputPath);
    const QString fate = file.isFile() && file.size() > 0
                             ? QStringLiteral("What was recorded until then is kept.")
                             : QStringLiteral("Nothing was recorded, so no file was kept.");
    return RecordingIncompleteException(withFailurePrefix(kRecordingStopPrefix, asSentence(why)) +
                                        QLatin1Char(' ') + fate);
}

// Counts one finish under way for as long as it runs, and nothing once its sink is gone.
class FinishUnderWay {
public:
    // The count is a reference into the sink, while this object lives in a coroutine that may
    // outlast the sink; the weak pointer tells whether the reference still leads anywhere.
    FinishUnderWay(int& count, std::weak_ptr<bool> alive) : count_(count), alive_(std::move(alive)) {
        ++count_;
    }
    ~FinishUnderWay() {
        // Once the sink is gone the counter is gone with it, so decrementing would write to freed
        // memory.
        if (!alive_.expired()) --count_;
    }
    // A copy would decrement a second time for a single increment, and filesFinished would stop
    // waiting too early.
    FinishUnderWay(const FinishUnderWay&) = delete;
    FinishUnderWay& operator=(const FinishUnderWay&) = delete;

private:
    int& count_;
    std::weak_ptr<bool> alive_;
};

// How often the close looks whether the files being finished are whole.
constexpr int kFinishLookMs = 10;

// Shared by finish and endByItself, so that a failed end has the same fields in the log whichever
// of them found it.
void logRecordingEnd(const QString& what, const QString& error, const LocalCameraStreamKey& key,
                     const QString& outputPath) {
    devLogError(what, kRecordingSinkTag, error, std::nullopt,
                LogData{{QStringLiteral("streamKey"), key.id()}, {QStringLiteral("outputPath"), outputPath}});
}

}  // namespace

MainPreviewRecordingFrameSink::MainPreviewRecordingFrameSink(LocalCameraStreamOrchestrator& orchestrator,
                                                             Clipwright& clipwright,
                                                             const CaptureFrameEncoder& encoder,
                                                             const Clock& clock)
    : orchestrator_(orchestrator), clipwright_(clipwright), encoder_(encoder), clock_(clock) {}

// Destroying the sink releases alive_, and that is how coroutines still waiting learn of it. It is
// declared last and so is destroyed before the other members.
MainPreviewRecordingFrameSink::~MainPreviewRecordingFrameSink() = default;

// The clock counts milliseconds and the plug-in is given microseconds: a difference of 1500
// becomes 1,500,000 µs by the implicit conversion, without loss.
std::chrono::microseconds MainPreviewRecordingFrameSink::elapsedSince(qint64 startedMs) const {
    return std::chrono::milliseconds(clock_.elapsedMs() - startedMs);
}

// Switches the frame mode, sets the codec, opens the file and only then lists the recording. A
// failure after the switch puts the old mode back before it is rethrown. The arguments are taken
// by value so that they stay valid in the coroutine across its waits.
QCoro::Task<RecordingSession> MainPreviewRecordingFrameSink::startRecording(RecordingStartRequest request,
                                                                            LocalCameraStreamKey key) {
    if (!running_.contains(key)) {
        throw CaptureToolStreamInactiveException(QStringLiteral("No local preview stream is active."));
    }
    // An ending still being finished counts as busy too, so a new recording cannot start on this
    // key before the old one's file is done.
    if (recordings_.contains(key) || endings_.contains(key)) {
        throw CaptureToolBusyException(QStringLiteral("Video recording is already in progress."));
    }
    // Taken before the first wait, while the sink surely exists; afterwards it is the only thing
    // that may be asked before a member is used.
    const std::weak_ptr<bool> alive = alive_;
    // The plug-in takes CPU-readable frames only; the stream restarts in that mode if it must.
    auto switching = orchestrator_.setPreferDmaBuffer(key, false);
    // The answer is the mode the stream had before; it is kept with the recording so that finish
    // can put it back.
    const bool previousPreferDma = co_await std::move(switching);
    if (alive.expired()) throw StateError(QStringLiteral("The recording sink is gone"));
    // Read before the plug-in opens the file, so a duration worked out from it includes the time
    // the opening took.
    const qint64 startedMs = clock_.elapsedMs();

    // C++ allows no co_await inside a catch block, and putting the frame mode back needs one. The
    // exception is therefore stored here and handled after the block.
    std::exception_ptr failure;
    try {
        // Zero means accepted; any other answer becomes the exception's code. This comes before
        // the start so that the file is opened with the requested codec.
        const int codecAnswer = encoder_.setVideoEncodingPreference(request.videoEncodeType);
        if (codecAnswer != 0) {
            throw CaptureToolException(QStringLiteral("Failed to set video encoding preference."),
                                       codecAnswer);
        }
        auto starting = clipwright_.startRecordingWithResult(request.outputPath, request.width,
                                                             request.height, request.fps);
        const ClipwrightStartResult started = co_await std::move(starting);
        if (alive.expired()) throw StateError(QStringLiteral("The recording sink is gone"));
        if (started.error != ClipwrightError::success) {
            throw clipwrightFailure(QStringLiteral("Failed to start video recording: "), started.error,
                                    started.message);
        }
        // onStop has already run in this case, and it found no entry in recordings_ to end. The
        // file just opened must therefore be closed here, and the throw leads to the clean-up
        // below.
        if (!running_.contains(key)) {
            // The stream ended while the plug-in opened the file: nothing would ever finish it.
            auto stopping = clipwright_.stopRecordingWithResult(std::nullopt);
            co_await std::move(stopping);
            throw CaptureToolStreamInactiveException(QStringLiteral("No local preview stream is active."));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // With the sink gone there is no member left to restore through, so only the failure is
        // passed on.
        if (!alive.expired()) {
            auto restoring = restoreAfterFailedStart(key, previousPreferDma);
            co_await std::move(restoring);
        }
        std::rethrow_exception(failure);
    }

    // The values are matched to the session's fields by position, so their order must follow its
    // declaration.
    RecordingSession session{
        key,         request.outputPath,      request.width, request.height, request.pixelFormat,
        request.fps, request.videoEncodeType, clock_.now(),  std::nullopt,   std::nullopt};
    // Listed only now that the plug-in has confirmed the start: onFrame looks the key up here, so
    // frames that arrive earlier are passed over. The refused count starts at zero.
    recordings_.insert_or_assign(key, Recording{session, startedMs, previousPreferDma, 0});
    co_return session;
}

QCoro::Task<> MainPreviewRecordingFrameSink::restoreAfterFailedStart(LocalCameraStreamKey key,
                                                                     bool previousPreferDma) {
    // A stream that has ended has no frame mode to put back.
    if (!orchestrator_.isStreaming(key)) co_return;
    // An error here is logged and swallowed, so that the caller gets the reason the start failed
    // and not this later one.
    try {
        auto restoring = orchestrator_.setPreferDmaBuffer(key, previousPreferDma);
        co_await std::move(restoring);
    } catch (...) {
        devLogError(QStringLiteral("Failed to restore preview frame mode after recording start failure"),
                    kRecordingSinkTag, errorText(std::current_exception()), std::nullopt,
                    LogData{{QStringLiteral("streamKey"), key.id()}});
    }
}

// Either joins an ending already under way or finishes the recording itself. When neither map has
// the key, finish throws the stream-inactive exception.
QCoro::Task<RecordingSession> MainPreviewRecordingFrameSink::stopRecording(
    LocalCameraStreamKey key, std::optional<std::chrono::microseconds> expectedDuration) {
    if (const auto it = endings_.find(key); it != endings_.end()) {
        // Ended by itself meanwhile: this stop gets that end's outcome.
        const std::shared_ptr<Ending> ending = it->second;
        // The local shared pointer keeps the ending alive during the wait, since endByItself takes
        // it out of the map before it fires.
        auto waiting = ending->done.wait();
        co_await std::move(waiting);
        // Looked at before the session because both can be set: after a refused frame the file may
        // finish well, which fills session, and the ending still counts as a failure.
        if (ending->failure) std::rethrow_exception(ending->failure);
        co_return *ending->session;
    }
    // A requested stop usually leaves the stream running, hence the true: the frame mode from
    // before the recording is to be restored.
    auto finishing = finish(std::move(key), true, expectedDuration,
                            QStringLiteral("Video recording did not end as a whole file"));
    RecordingSession session = co_await std::move(finishing);
    co_return session;
}

// Takes the recording out of the map, waits for the plug-in and turns the outcome into a session
// or an exception. The checks run in order of weight: program exit, plug-in failure, missing file,
// refused frames; lost frames alone only give a warning.
QCoro::Task<RecordingSession> MainPreviewRecordingFrameSink::finish(
    LocalCameraStreamKey key, bool restoreFrameMode,
    std::optional<std::chrono::microseconds> expectedDuration, QString whenFailed) {
    const auto it = recordings_.find(key);
    if (it == recordings_.end()) {
        throw CaptureToolStreamInactiveException(
            QStringLiteral("No video recording is currently in progress."));
    }
    // Moved into the coroutine and erased before the first wait, so later frames find nothing to
    // add to and a second stop cannot finish the same file again.
    const Recording recording = std::move(it->second);
    recordings_.erase(it);
    // Lives until this coroutine ends, so isFinishingAFile stays true through the restored frame
    // mode and the checks on disk as well.
    const FinishUnderWay underWay(finishing_, alive_);
    // Measured, like the end time below, before the plug-in is asked, so the time it needs to
    // close the file does not lengthen the recording.
    const std::chrono::microseconds expected = expectedDuration.value_or(elapsedSince(recording.startedMs));
    const QDateTime endTime = clock_.now();
    devLogInfo(
        QStringLiteral("Frames the recording plug-in refused: ") + QString::number(recording.refusedFrames),
        kRecordingSinkTag,
        LogData{{QStringLiteral("streamKey"), key.id()},
                {QStringLiteral("outputPath"), recording.session.outputPath}});
    const std::weak_ptr<bool> alive = alive_;

    // From here on the recording is over whatever the plug-in answers: a failure tells why it did
    // not end as a whole file.
    std::optional<QString> failure;
    // The exception itself is kept beside its text: the exit check below needs the object, and it
    // is rethrown if the sink is gone.
    std::exception_ptr thrown;
    std::optional<RecordingSession> finished;
    try {
        auto stopping = clipwright_.stopRecordingWithResult(expected);
        const ClipwrightStopResult result = co_await std::move(stopping);
        if (result.error != ClipwrightError::success) {
            failure = result.message.value_or(clipwrightErrorMessage(result.error));
        } else {
            // The duration the plug-in reports goes before the expected one, which only fills in
            // when it reports none.
            finished = recording.session.stop(endTime, result.duration.value_or(expected));
            if (result.frames) {
                const RecordingFrameLoss loss{result.frames->received, result.frames->behindEncoder,
                                              result.frames->overRate};
                // Set only when something is missing, so a filled frameLoss is enough to decide on
                // the warning further down.
                if (loss.missing() > 0) finished->frameLoss = loss;
            }
        }
    } catch (...) {
        thrown = std::current_exception();
        failure = errorText(thrown);
    }
    // Checked before the frame mode is restored, which goes through a member. A stop that
    // succeeded also ends in an exception here.
    if (alive.expired()) {
        if (thrown) std::rethrow_exception(thrown);
        throw StateError(QStringLiteral("The recording sink is gone"));
    }

    // Asked after the wait, since the stream may have ended while the file was being closed.
    if (restoreFrameMode && orchestrator_.isStreaming(key)) {
        try {
            auto restoring = orchestrator_.setPreferDmaBuffer(key, recording.previousPreferDma);
            co_await std::move(restoring);
        } catch (...) {
            // Only a warning: the recording is already over, and a mode that was not restored must
            // not turn its result into a failure.
            const QString error = errorText(std::current_exception());
            devLogWarning(
                QStringLiteral("Video recording stopped, but the preview frame mode was not restored"),
                kRecordingSinkTag,
                LogData{{QStringLiteral("streamKey"), key.id()},
                        {QStringLiteral("preferDmaBuffer"), recording.previousPreferDma},
                        {QStringLiteral("error"), error},
                        {QStringLiteral("stackTrace"), QString()}});
        }
    }
    // From here on only locals and free functions are used, so the sink needs no second check
    // after the wait above.
    const QString& outputPath = recording.session.outputPath;
    // The one line of this recording's end in the log.
    if (isPluginCallEndedAtExit(thrown)) {
        // Asked to finish its file, the plug-in had not answered when the program ended: no failure,
        // but nobody knows whether the file was finished.
        const QFileInfo file(outputPath);
        const QString held = file.isFile() ? QStringLiteral("%1 bytes on disk").arg(file.size())
                                           : QStringLiteral("no file on disk yet");
        devLogWarning(
            QStringLiteral("Video recording's end not confirmed: the program ended while the recording "
                           "plug-in finished %1 (%2)")
                .arg(outputPath, held),
            kRecordingSinkTag,
            LogData{{QStringLiteral("streamKey"), key.id()}, {QStringLiteral("outputPath"), outputPath}});
        throw recordingCutShort(
            QStringLiteral("the program ended before the recording plug-in finished the file"), outputPath);
    }
    // Filled by an error answer as well as by an exception; exceptions from the program's exit
    // have already left above.
    if (failure) {
        RecordingIncompleteException cut = recordingCutShort(*failure, outputPath);
        logRecordingEnd(whenFailed, cut.message(), key, outputPath);
        throw cut;
    }
    // A success answer is not taken as proof: the file is looked for on disk, and a missing one is
    // reported as lost rather than incomplete.
    if (const auto why = missingCaptureFileReason(outputPath, QStringLiteral("recording"))) {
        RecordingLostException lost(kRecordingLostPrefix + *why);
        logRecordingEnd(QStringLiteral("Video recording was lost"), lost.message(), key, outputPath);
        throw lost;
    }
    // The file exists but has gaps. With three refused frames the message ends in "3 frames could
    // not be added to the recording.", and the caller gets this exception instead of the session.
    if (recording.refusedFrames > 0) {
        RecordingIncompleteException gaps(kRecordingStopPrefix + QString::number(recording.refusedFrames) +
                                          QStringLiteral(" frames could not be added to the recording."));
        logRecordingEnd(whenFailed, gaps.message(), key, outputPath);
        throw gaps;
    }
    if (finished->frameLoss) {
        devLogWarning(
            QStringLiteral("Video recording saved without some of its frames: ") +
                finished->frameLoss->sentence(finished->fps),
            kRecordingSinkTag,
            LogData{{QStringLiteral("streamKey"), key.id()},
                    {QStringLiteral("outputPath"), outputPath},
                    {QStringLiteral("framesReceived"), qint64(finished->frameLoss->received)},
                    {QStringLiteral("framesBehindEncoder"), qint64(finished->frameLoss->behindEncoder)},
                    {QStringLiteral("framesOverRate"), qint64(finished->frameLoss->overRate)}});
    }
    // Has a value here: only the plug-in's success branch leaves failure empty, and that branch
    // fills it.
    co_return *finished;
}

// Looks every kFinishLookMs at the counter that FinishUnderWay keeps. The weak pointer is asked
// first in each round, because the counter must not be read once the sink is gone.
QCoro::Task<> MainPreviewRecordingFrameSink::filesFinished() const {
    const std::weak_ptr<bool> alive = alive_;
    while (!alive.expired() && isFinishingAFile()) co_await delay(kFinishLookMs);
}

// Started without being awaited by onStop, onError and onFrame, so the outcome is stored in the
// Ending and told to the reporter instead of being thrown at a caller. A cause means that a frame
// was refused and the stream goes on; without one, the stream itself ended or failed.
QCoro::Task<> MainPreviewRecordingFrameSink::endByItself(LocalCameraStreamKey key,
                                                         std::optional<QString> cause) {
    const std::weak_ptr<bool> alive = alive_;
    // Copied first: the sink may be gone when the finish fails.
    const RecordingEndReporter report = reportEnd_;
    auto ending = std::make_shared<Ending>();
    // Listed before finish empties the recordings_ entry, so isRecording stays true across the
    // change and a stop that comes now finds this ending.
    endings_.insert_or_assign(key, ending);
    // Copied because finish erases the entry. at() relies on the callers having found the key in
    // recordings_ first.
    const QString outputPath = recordings_.at(key).session.outputPath;
    const QString whenFailed =
        cause ? QStringLiteral("Video recording ended early: a frame could not be recorded")
              : QStringLiteral("Failed to finalize recording after preview stream termination");
    try {
        // The frame mode goes back for a stream that goes on; one that ended has none to restore.
        auto finishing = finish(key, cause.has_value(), std::nullopt, whenFailed);
        ending->session = co_await std::move(finishing);
        // The plug-in finished the file, but without the frame it refused and whatever came after.
        if (cause) {
            // Reached only when finish succeeded; if it failed, its own exception has gone to the
            // catch below already logged. Either way this end gets a single error line.
            RecordingIncompleteException cut = recordingCutShort(*cause, outputPath);
            logRecordingEnd(whenFailed, cut.message(), key, outputPath);
            throw cut;
        }
        // Its stream ended (a stop, the window's close, a termination signal): the one line of how
        // this recording ended, whoever asks for its end afterwards.
        const double seconds = std::chrono::duration<double>(
                                   ending->session->duration.value_or(std::chrono::microseconds::zero()))
                                   .count();
        devLogInfo(
            QStringLiteral("Video recording finished as its stream ended: %1 (%2 s)")
                .arg(outputPath)
                .arg(seconds, 0, 'f', 1),
            kRecordingSinkTag,
            LogData{{QStringLiteral("streamKey"), key.id()}, {QStringLiteral("outputPath"), outputPath}});
    } catch (...) {
        ending->failure = std::current_exception();
    }
    // Without the sink there is no map to clean. Comparing the pointers makes sure that only this
    // ending's own entry is removed.
    if (!alive.expired()) {
        const auto it = endings_.find(key);
        if (it != endings_.end() && it->second == ending) endings_.erase(it);
    }
    // Fired after the outcome is stored and the entry removed, so a stop that wakes up can read
    // the result and isRecording no longer counts this ending. It fires even when the sink is
    // gone, or that stop would wait forever.
    ending->done.fire();
    if (!ending->failure) co_return;
    // The finish logged it: one line for this recording's end, however many frames came after.
    if (report) report(key, errorText(ending->failure));
}

// From now on startRecording accepts this key.
QCoro::Task<> MainPreviewRecordingFrameSink::onStart(const LocalCameraStreamSession& session) {
    running_.insert(session.key);
    co_return;
}

QCoro::Task<> MainPreviewRecordingFrameSink::onStop(const LocalCameraStreamSession& session) {
    // Erased first: a startRecording still waiting for the plug-in checks this set when it resumes
    // and then closes its file itself.
    running_.erase(session.key);
    // Not awaited: the stream's stop goes on while the file is finished.
    if (recordings_.contains(session.key)) endByItself(session.key, std::nullopt);
    co_return;
}

// Ends the recording but leaves running_ alone, which only onStop clears. If a stop follows, it
// finds no entry and starts no second ending.
QCoro::Task<> MainPreviewRecordingFrameSink::onError(const LocalCameraStreamErrorEvent& event) {
    if (recordings_.contains(event.key())) endByItself(event.key(), std::nullopt);
    co_return;
}

// Passes over packets of streams without a recording and packets that are not regular frames.
// Exceptions other than CaptureToolException leave this method uncounted and do not end the
// recording.
QCoro::Task<> MainPreviewRecordingFrameSink::onFrame(const LocalCameraFramePacket& packet) {
    const auto it = recordings_.find(packet.key());
    if (it == recordings_.end()) co_return;
    const auto* regular = dynamic_cast<const LocalCameraRegularFramePacket*>(&packet);
    if (!regular) co_return;
    std::optional<QString> cause;
    try {
        // The address is lent for the length of this callback, so the encoder is called inside it
        // and nothing is awaited here.
        regular->bufferLease().borrowAddress([&](std::int64_t address, std::int64_t size) {
            encoder_.addRecordingFrameFromPointer(address, size, int(packet.width()), int(packet.height()),
                                                  int(packet.format()));
        });
    } catch (const CaptureToolException& e) {
        // A frame the plug-in finds malformed is left out and the recording goes on; any other
        // refusal means the recording cannot go on (its file failed, or it is not recording).
        if (e.code() == clipwrightErrorCode(ClipwrightError::invalidArguments)) {
            // The iterator is still valid, as nothing has been awaited or erased since the lookup.
            // finish reads this count: one refused frame is enough for the recording to be
            // reported as incomplete.
            ++it->second.refusedFrames;
            throw;
        }
        // Only noted here and acted on after the catch block; an exception without a code shows as
        // code 0.
        cause = QStringLiteral("The recording plug-in refused a frame (code %1)").arg(e.code().value_or(0));
    }
    // Not awaited: the stream goes on while the file is finished, and later frames find no recording.
    if (cause) endByItself(packet.key(), cause);
    co_return;
}

}  // namespace zv
