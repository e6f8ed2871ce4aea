/*
 * Starts and stops the preview stream through the coordinator and writes the outcome into a state
 * it reaches only through callbacks. Both operations check the state, take a new generation,
 * publish isLoading and await the coordinator. After the await they must first confirm that the
 * controller still exists, and then that the operation is still current, before they write. A
 * start that was overtaken also stops the stream it opened.
 */
#include "features/camera_preview/presentation/providers/main_preview_stream_controller.h"

#include <exception>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/camera_preview/domain/services/camera_preview_stream_coordinator.h"

namespace zv {

namespace {

const QString kStreamControllerTag = QStringLiteral("MainPreviewStreamController");

PreviewCommandResult ignoredBecauseTargetChanged() {
    return PreviewCommandIgnored{preview_command_texts::targetChanged()};
}

}  // namespace

MainPreviewStreamController::MainPreviewStreamController(CameraPreviewStreamCoordinator& coordinator,
                                                         ReadState readState, WriteState writeState,
                                                         std::function<void()> onStreamingStarted)
    : coordinator_(coordinator),
      readState_(std::move(readState)),
      writeState_(std::move(writeState)),
      onStreamingStarted_(std::move(onStreamingStarted)) {}

MainPreviewStreamController::~MainPreviewStreamController() = default;

// Reads the state afresh, because the target may have changed during an await. A start holding
// generation 3 is stale once another operation has taken 4, even on the same camera; a preview
// without a target makes it stale too.
bool MainPreviewStreamController::isCurrentOperation(int generation,
                                                     const CameraPreviewTarget& target) const {
    if (generation != operationGeneration_) return false;
    const CameraPreviewState state = readState_();
    return state.target && isSameCamera(*state.target, target);
}

QCoro::Task<PreviewCommandResult> MainPreviewStreamController::start(bool allowWhileLoading) {
    const CameraPreviewState state = readState_();
    if (!state.target) co_return PreviewCommandIgnored{preview_command_texts::noPreviewCamera()};
    // allowWhileLoading lets a restart through after a stop with keepLoading has left isLoading
    // set. It does not override the next check: a running stream is still refused.
    if (!allowWhileLoading && state.isLoading) co_return PreviewCommandIgnored{preview_command_texts::busy()};
    if (state.isStreaming) co_return PreviewCommandIgnored{preview_command_texts::alreadyStreaming()};

    // Taken after the refusals above, so an ignored start does not make an operation in flight
    // stale.
    const int operation = nextOperationGeneration();
    const CameraPreviewTarget target = *state.target;
    writeState_(state.copyWith({.isLoading = true, .clearErrorMessage = true}));

    // Copied before the await, because the controller may be destroyed in the meantime and a
    // member read on resuming would then be invalid.
    const std::weak_ptr<bool> alive = alive_;
    CameraPreviewStreamCoordinator* const coordinator = &coordinator_;
    std::optional<StartedCameraPreviewStream> started;
    // Kept instead of handled in the catch block, so that success and failure both pass the alive
    // check before a member is touched.
    std::exception_ptr failure;
    try {
        QCoro::Task<StartedCameraPreviewStream> starting = coordinator->start(target);
        started.emplace(co_await std::move(starting));
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired()) co_return ignoredBecauseTargetChanged();

    if (failure) {
        const QString text = errorText(failure);
        devLogError(QStringLiteral("Failed to start preview stream"), kStreamControllerTag, text);
        // A stale failure is logged but not written: isLoading and errorMessage may by now
        // describe a newer operation or another camera.
        if (!isCurrentOperation(operation, target)) co_return ignoredBecauseTargetChanged();
        writeState_(readState_().copyWith({.isStreaming = false,
                                           .isLoading = false,
                                           .errorMessage = text,
                                           .clearLocalTextureDevicePath = true,
                                           .clearBralixRtspUrl = true,
                                           .clearLatestFps = true}));
        co_return PreviewCommandFailed{text};
    }

    // The stream did open, but for an operation that no longer counts. It is stopped before
    // returning, so that it does not keep running behind the new state.
    if (!isCurrentOperation(operation, target)) {
        QCoro::Task<> stale = stopStaleStartedStream(coordinator, *started);
        co_await std::move(stale);
        co_return ignoredBecauseTargetChanged();
    }

    // Read again, because building on the snapshot taken before the await would undo whatever
    // changed in the state meanwhile.
    const CameraPreviewState current = readState_();
    // Only a Bralix start advances the player generation: 4 becomes 5 for a Bralix target and
    // stays 4 for a local camera.
    const bool bralix = std::holds_alternative<BralixPreviewTarget>(started->target);
    CameraPreviewStateChanges changes{
        .target = started->target,
        .isStreaming = true,
        .isLoading = false,
        .bralixPlayerGeneration = current.bralixPlayerGeneration + (bralix ? 1 : 0)};
    // Here and for the RTSP address below, either the value or its clear flag is set, so that a
    // value from an earlier stream does not outlive a start that brings none.
    if (started->localTextureDevicePath) {
        changes.localTextureDevicePath = started->localTextureDevicePath;
    } else {
        changes.clearLocalTextureDevicePath = true;
    }
    if (started->bralixRtspUrl) {
        changes.bralixRtspUrl = started->bralixRtspUrl;
    } else {
        changes.clearBralixRtspUrl = true;
    }
    writeState_(current.copyWith(changes));
    // Runs after the state is written, so a callback that reads the state finds isStreaming
    // already true.
    if (onStreamingStarted_) onStreamingStarted_();
    co_return PreviewCommandSucceeded{preview_command_texts::streamingStarted()};
}

QCoro::Task<PreviewCommandResult> MainPreviewStreamController::stop(bool keepLoading,
                                                                    LocalCameraStreamStopReason reason) {
    const CameraPreviewState state = readState_();
    if (!state.target) co_return PreviewCommandIgnored{preview_command_texts::noPreviewCamera()};
    // Unlike start, this has no way round the busy check: a stop asked for while a start is
    // loading is ignored, not queued.
    if (state.isLoading) co_return PreviewCommandIgnored{preview_command_texts::busy()};
    if (!state.isStreaming) co_return PreviewCommandIgnored{preview_command_texts::notStreaming()};

    const int operation = nextOperationGeneration();
    const CameraPreviewTarget target = *state.target;
    writeState_(state.copyWith({.isLoading = true, .clearErrorMessage = true}));

    const std::weak_ptr<bool> alive = alive_;
    CameraPreviewStreamCoordinator* const coordinator = &coordinator_;
    std::exception_ptr failure;
    try {
        QCoro::Task<> stopping = coordinator->stop(target, reason);
        co_await std::move(stopping);
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired()) co_return ignoredBecauseTargetChanged();

    if (failure) {
        const QString text = errorText(failure);
        devLogError(QStringLiteral("Failed to stop preview stream for ") + textForm(reason),
                    kStreamControllerTag, text);
        if (!isCurrentOperation(operation, target)) co_return ignoredBecauseTargetChanged();
        // isStreaming is left as it was, since a failed stop does not prove that the stream ended.
        // With isLoading cleared, another stop can be tried.
        writeState_(readState_().copyWith({.isLoading = false, .errorMessage = text}));
        co_return PreviewCommandFailed{text};
    }
    if (!isCurrentOperation(operation, target)) co_return ignoredBecauseTargetChanged();
    // With keepLoading the state ends as not streaming but still loading, so a plain start is
    // refused as busy while one with allowWhileLoading passes.
    writeState_(readState_().copyWith({.isStreaming = false,
                                       .isLoading = keepLoading,
                                       .clearLocalTextureDevicePath = true,
                                       .clearBralixRtspUrl = true,
                                       .clearLatestFps = true}));
    co_return PreviewCommandSucceeded{preview_command_texts::streamingStopped()};
}

// Static, with the coordinator passed in and the started stream held by value, so nothing here
// depends on the controller surviving the await. The stop goes to the target the coordinator
// reported, not to the one now in the state.
QCoro::Task<> MainPreviewStreamController::stopStaleStartedStream(CameraPreviewStreamCoordinator* coordinator,
                                                                  StartedCameraPreviewStream started) {
    std::exception_ptr failure;
    try {
        QCoro::Task<> stopping =
            coordinator->stop(started.target, LocalCameraStreamStopReason::targetChanged);
        co_await std::move(stopping);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        devLogWarning(QStringLiteral("Failed to stop stale preview stream after target changed"),
                      kStreamControllerTag,
                      LogData{{QStringLiteral("error"), errorText(failure)},
                              {QStringLiteral("stackTrace"), QString()}});
    }
}

}  // namespace zv
