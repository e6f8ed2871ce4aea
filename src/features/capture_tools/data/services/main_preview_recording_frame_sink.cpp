#include "features/capture_tools/data/services/main_preview_recording_frame_sink.h"

#include "clipwright/clipwright.h"
#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/capture_tools/data/services/capture_frame_encoder.h"
#include "features/capture_tools/domain/exceptions/capture_tools_exceptions.h"
#include "features/local_camera/domain/services/streaming/local_camera_stream_orchestrator.h"

namespace zv {

namespace {

const QString kRecordingSinkTag = QStringLiteral("MainPreviewRecordingFrameSink");
const QString kRecordingStopPrefix = QStringLiteral("Failed to stop video recording: ");

CaptureToolException clipwrightFailure(const QString& prefix, ClipwrightError error) {
    return CaptureToolException(prefix + clipwrightErrorMessage(error), clipwrightErrorCode(error));
}

}  // namespace

MainPreviewRecordingFrameSink::MainPreviewRecordingFrameSink(LocalCameraStreamOrchestrator& orchestrator,
                                                             Clipwright& clipwright,
                                                             const CaptureFrameEncoder& encoder,
                                                             const Clock& clock)
    : orchestrator_(orchestrator), clipwright_(clipwright), encoder_(encoder), clock_(clock) {}

MainPreviewRecordingFrameSink::~MainPreviewRecordingFrameSink() = default;

std::chrono::microseconds MainPreviewRecordingFrameSink::elapsedSince(qint64 startedMs) const {
    return std::chrono::milliseconds(clock_.elapsedMs() - startedMs);
}

QCoro::Task<RecordingSession> MainPreviewRecordingFrameSink::startRecording(RecordingStartRequest request,
                                                                            LocalCameraStreamKey key) {
    if (!running_.contains(key)) {
        throw CaptureToolStreamInactiveException(QStringLiteral("No local preview stream is active."));
    }
    if (recordings_.contains(key)) {
        throw CaptureToolBusyException(QStringLiteral("Video recording is already in progress."));
    }
    const std::weak_ptr<bool> alive = alive_;
    // The plug-in takes CPU-readable frames only; the stream restarts in that mode if it must.
    auto switching = orchestrator_.setPreferDmaBuffer(key, false);
    const bool previousPreferDma = co_await std::move(switching);
    if (alive.expired()) throw StateError(QStringLiteral("The recording sink is gone"));
    const qint64 startedMs = clock_.elapsedMs();

    std::exception_ptr failure;
    try {
        const int codecAnswer = encoder_.setVideoEncodingPreference(request.videoEncodeType);
        if (codecAnswer != 0) {
            throw CaptureToolException(QStringLiteral("Failed to set video encoding preference."),
                                       codecAnswer);
        }
        auto starting =
            clipwright_.startRecording(request.outputPath, request.width, request.height, request.fps);
        const ClipwrightError started = co_await std::move(starting);
        if (alive.expired()) throw StateError(QStringLiteral("The recording sink is gone"));
        if (started != ClipwrightError::success) {
            throw clipwrightFailure(QStringLiteral("Failed to start video recording: "), started);
        }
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
        if (!alive.expired()) {
            auto restoring = restoreAfterFailedStart(key, previousPreferDma);
            co_await std::move(restoring);
        }
        std::rethrow_exception(failure);
    }

    RecordingSession session{
        key,         request.outputPath,      request.width, request.height, request.pixelFormat,
        request.fps, request.videoEncodeType, clock_.now(),  std::nullopt,   std::nullopt};
    recordings_.insert_or_assign(key, Recording{session, startedMs, previousPreferDma, 0});
    co_return session;
}

QCoro::Task<> MainPreviewRecordingFrameSink::restoreAfterFailedStart(LocalCameraStreamKey key,
                                                                     bool previousPreferDma) {
    if (!orchestrator_.isStreaming(key)) co_return;
    try {
        auto restoring = orchestrator_.setPreferDmaBuffer(key, previousPreferDma);
        co_await std::move(restoring);
    } catch (...) {
        devLogError(QStringLiteral("Failed to restore preview frame mode after recording start failure"),
                    kRecordingSinkTag, errorText(std::current_exception()), std::nullopt,
                    LogData{{QStringLiteral("streamKey"), key.id()}});
    }
}

QCoro::Task<RecordingSession> MainPreviewRecordingFrameSink::stopRecording(
    LocalCameraStreamKey key, std::optional<std::chrono::microseconds> expectedDuration) {
    return finish(std::move(key), true, expectedDuration);
}

QCoro::Task<RecordingSession> MainPreviewRecordingFrameSink::finish(
    LocalCameraStreamKey key, bool restoreFrameMode,
    std::optional<std::chrono::microseconds> expectedDuration) {
    const auto it = recordings_.find(key);
    if (it == recordings_.end()) {
        throw CaptureToolStreamInactiveException(
            QStringLiteral("No video recording is currently in progress."));
    }
    const Recording recording = std::move(it->second);
    recordings_.erase(it);
    const std::chrono::microseconds expected = expectedDuration.value_or(elapsedSince(recording.startedMs));
    const QDateTime endTime = clock_.now();
    devLogInfo(
        QStringLiteral("Frames the recording plug-in refused: ") + QString::number(recording.refusedFrames),
        kRecordingSinkTag,
        LogData{{QStringLiteral("streamKey"), key.id()},
                {QStringLiteral("outputPath"), recording.session.outputPath}});
    const std::weak_ptr<bool> alive = alive_;

    std::exception_ptr failure;
    std::optional<RecordingSession> finished;
    try {
        auto stopping = clipwright_.stopRecordingWithResult(expected);
        const ClipwrightStopResult result = co_await std::move(stopping);
        if (result.error != ClipwrightError::success)
            throw clipwrightFailure(kRecordingStopPrefix, result.error);
        finished = recording.session.stop(endTime, result.duration.value_or(expected));
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired()) {
        if (failure) std::rethrow_exception(failure);
        throw StateError(QStringLiteral("The recording sink is gone"));
    }

    if (restoreFrameMode && orchestrator_.isStreaming(key)) {
        try {
            auto restoring = orchestrator_.setPreferDmaBuffer(key, recording.previousPreferDma);
            co_await std::move(restoring);
        } catch (...) {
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
    if (failure) std::rethrow_exception(failure);
    if (recording.refusedFrames > 0) {
        throw RecordingIncompleteException(kRecordingStopPrefix + QString::number(recording.refusedFrames) +
                                           QStringLiteral(" frames could not be added to the recording."));
    }
    co_return *finished;
}

QCoro::Task<> MainPreviewRecordingFrameSink::finishAfterStreamEnded(LocalCameraStreamKey key) {
    const std::weak_ptr<bool> alive = alive_;
    // Copied first: the sink may be gone when the finish fails.
    const FinishFailureReporter report = reportFinishFailure_;
    try {
        auto finishing = finish(key, false, std::nullopt);
        co_await std::move(finishing);
    } catch (...) {
        const QString error = errorText(std::current_exception());
        devLogError(QStringLiteral("Failed to finalize recording after preview stream termination"),
                    kRecordingSinkTag, error, std::nullopt, LogData{{QStringLiteral("streamKey"), key.id()}});
        if (report) report(withFailurePrefix(kRecordingStopPrefix, error));
    }
}

QCoro::Task<> MainPreviewRecordingFrameSink::onStart(const LocalCameraStreamSession& session) {
    running_.insert(session.key);
    co_return;
}

QCoro::Task<> MainPreviewRecordingFrameSink::onStop(const LocalCameraStreamSession& session) {
    running_.erase(session.key);
    // Not awaited: the stream's stop goes on while the file is finished.
    if (recordings_.contains(session.key)) finishAfterStreamEnded(session.key);
    co_return;
}

QCoro::Task<> MainPreviewRecordingFrameSink::onError(const LocalCameraStreamErrorEvent& event) {
    if (recordings_.contains(event.key())) finishAfterStreamEnded(event.key());
    co_return;
}

QCoro::Task<> MainPreviewRecordingFrameSink::onFrame(const LocalCameraFramePacket& packet) {
    const auto it = recordings_.find(packet.key());
    if (it == recordings_.end()) co_return;
    const auto* regular = dynamic_cast<const LocalCameraRegularFramePacket*>(&packet);
    if (!regular) co_return;
    try {
        regular->bufferLease().borrowAddress([&](std::int64_t address, std::int64_t size) {
            encoder_.addRecordingFrameFromPointer(address, size, int(packet.width()), int(packet.height()),
                                                  int(packet.format()));
        });
    } catch (...) {
        ++it->second.refusedFrames;
        throw;
    }
    co_return;
}

}  // namespace zv
