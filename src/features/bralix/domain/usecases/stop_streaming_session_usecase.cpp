/*
 * Stops a stream in up to three steps: an early check for callers that believe nothing is
 * streaming, a stop request if the camera reports running, and a closing read. Errors in the
 * middle step are swallowed because the closing read settles the outcome; errors in the first and
 * last reads reach the caller.
 */
#include "features/bralix/domain/usecases/stop_streaming_session_usecase.h"

#include <qcoro/qcorotask.h>

#include "features/bralix/domain/exceptions/bralix_exceptions.h"
#include "features/bralix/domain/repositories/bralix_repository.h"
#include "features/bralix/domain/services/bralix_streams_started_here.h"

namespace zv {

StopStreamingSessionUseCase::StopStreamingSessionUseCase(BralixRepository& repository,
                                                         BralixSessionWaits waits,
                                                         BralixStreamsStartedHere* startedHere)
    : repository_(repository), waits_(std::move(waits)), startedHere_(startedHere) {}

QCoro::Task<BralixStreamStatus> StopStreamingSessionUseCase::operator()(bool isStreaming, QString ip,
                                                                        int port) const {
    BralixRepository* const repository = &repository_;
    const BralixSessionWaits waits = waits_;
    BralixStreamsStartedHere* const startedHere = startedHere_;

    // The caller's record may be out of date, so the camera is asked. If it is running after all,
    // control falls through to the normal stop.
    if (!isStreaming) {
        auto read = repository->getStreamStatus(ip, port);
        const BralixStreamStatus status = co_await std::move(read);
        if (!status.running) {
            if (startedHere) startedHere->noteStopped(ip);
            co_return status;
        }
    }

    // Set only once the stop request has succeeded. A camera found already stopped, or a failed
    // request, therefore goes to the closing read without the pause.
    bool stopRequested = false;
    try {
        auto read = repository->getStreamStatus(ip, port);
        const BralixStreamStatus status = co_await std::move(read);
        if (status.running) {
            auto stop = repository->stopStream(ip, port);
            co_await std::move(stop);
            stopRequested = true;
        }
    } catch (const BralixException&) {
        // The final read below tells whether the camera stopped anyway.
    }
    if (stopRequested) {
        auto settle = waits.pause(waits.afterStopRequestMs);
        co_await std::move(settle);
    }

    auto read = repository->getStreamStatus(ip, port);
    const BralixStreamStatus after = co_await std::move(read);
    // Throwing before noteStopped leaves startedHere unchanged for a stream that is still running.
    if (after.running) throw BralixStreamException(QStringLiteral("Stream failed to stop properly"));
    if (startedHere) startedHere->noteStopped(ip);
    co_return after;
}

}  // namespace zv
