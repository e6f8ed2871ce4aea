/*
 * Starts and stops the recording of a stream through the recording service and narrows failures to
 * the capture-tools exceptions. Each operator forwards to a free coroutine that gets the service
 * as a pointer and the rest by value, so a suspended recording call does not depend on the
 * use-case object, only on the service staying alive. Both coroutines check the preconditions
 * first and then await the service.
 */
#include "features/capture_tools/domain/usecases/video_recording_usecases.h"

#include "core/errors/app_errors.h"
#include "features/capture_tools/domain/exceptions/capture_tools_exceptions.h"
#include "features/capture_tools/domain/services/main_preview_recording_service.h"

namespace zv {

namespace {

const QString kStartFailurePrefix = QStringLiteral("Failed to start video recording: ");
const QString kStopFailurePrefix = QStringLiteral("Failed to stop video recording: ");

QCoro::Task<RecordingSession> startRecordingOf(MainPreviewRecordingService* service,
                                               VideoEncodeType encodeType, QString outputPath,
                                               CaptureTarget target) {
    std::exception_ptr failure;
    try {
        // The target is checked before the service is asked for anything: a target of 1920 by 0
        // ends here with "Invalid video dimensions: 1920x0", and a rate of 0 is refused just
        // below.
        if (target.width <= 0 || target.height <= 0) {
            throw RecordingValidationException(QStringLiteral("Invalid video dimensions: ") +
                                               QString::number(target.width) + QLatin1Char('x') +
                                               QString::number(target.height));
        }
        if (target.fps < 1) {
            throw RecordingValidationException(QStringLiteral("Invalid video framerate: ") +
                                               QString::number(target.fps));
        }
        if (service->isRecording(target.streamKey)) {
            throw RecordingStateException(QStringLiteral("Video recording is already in progress"));
        }
        RecordingStartRequest request{outputPath,         target.width, target.height,
                                      target.pixelFormat, target.fps,   encodeType};
        // The key is read from the target held in this coroutine's own frame, so it stays valid
        // through the wait even if the service takes it by reference.
        auto starting = service->startRecording(std::move(request), target.streamKey);
        RecordingSession session = co_await std::move(starting);
        co_return session;
    } catch (const CaptureToolsException&) {
        // Exceptions of the family leave unwrapped, so a caller can still tell a refused target or
        // a recording already in progress from other failures.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached only with failure set, since the try block otherwise returns or rethrows.
    throw RecordingException(withFailurePrefix(kStartFailurePrefix, errorText(failure)), failure);
}

QCoro::Task<RecordingSession> stopRecordingOf(MainPreviewRecordingService* service,
                                              std::optional<std::chrono::microseconds> expectedDuration,
                                              LocalCameraStreamKey key) {
    std::exception_ptr failure;
    try {
        // The service is the one source of truth here: a second stop for the same key fails as
        // soon as the service no longer reports that stream as recording.
        if (!service->isRecording(key)) {
            throw RecordingStateException(QStringLiteral("No video recording is currently in progress"));
        }
        auto stopping = service->stopRecording(key, expectedDuration);
        RecordingSession session = co_await std::move(stopping);
        co_return session;
    } catch (const CaptureToolsException&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    throw RecordingException(withFailurePrefix(kStopFailurePrefix, errorText(failure)), failure);
}

}  // namespace

QCoro::Task<RecordingSession> StartVideoRecordingUseCase::operator()(VideoEncodeType encodeType,
                                                                     QString outputPath,
                                                                     CaptureTarget target) const {
    return startRecordingOf(&service_, encodeType, std::move(outputPath), std::move(target));
}

QCoro::Task<RecordingSession> StopVideoRecordingUseCase::operator()(
    std::optional<std::chrono::microseconds> expectedDuration, LocalCameraStreamKey key) const {
    return stopRecordingOf(&service_, expectedDuration, std::move(key));
}

}  // namespace zv
