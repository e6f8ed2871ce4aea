/*
 * Changes the streaming format of the main local camera and reports progress and errors through
 * the notifier's state. Each select method reads the current session from the store, asks the
 * selector for an index into the camera's format list and hands it to applyResolvedFormatIndex,
 * which passes a found index to applyFormatIndex. There the state is marked as applying, a newly
 * built use case is awaited, and the outcome is stored. The use case receives callbacks that stop
 * and restart the preview through the command port. The member coroutines hold the notifier
 * through a QPointer, so it may be destroyed while a change is running.
 */
#include "features/camera_preview/presentation/providers/local_camera_streaming_format_notifier.h"

#include <exception>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/di/core_providers.h"
#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/camera_preview/presentation/providers/main_preview_command_port.h"
#include "features/local_camera/di/local_camera_main_session_store_provider.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/di/streaming_providers.h"
#include "features/local_camera/domain/usecases/apply_main_local_camera_stream_format_usecase.h"

namespace zv {

namespace {

// Gives the select methods, which are not coroutines themselves, a finished task to return when
// there is no session or no selected format.
QCoro::Task<void> streamingFormatNothingToDo() { co_return; }

// A stop or restart that reports a failure must not pass for one that worked: the change would
// otherwise go on against a running stream, or end without a picture and without a word.
QCoro::Task<void> stopPreviewForFormatChange(MainPreviewCommandPort* port) {
    // The true is keepLoading, and the restart passes a matching allowWhileLoading. Only
    // PreviewCommandFailed throws here: a PreviewCommandIgnored result passes without an
    // exception, whereas requirePreviewCommandSucceeded rejects it.
    auto stopping = port->stop(true, LocalCameraStreamStopReason::formatChanged);
    const PreviewCommandResult result = co_await std::move(stopping);
    if (const auto* failed = std::get_if<PreviewCommandFailed>(&result)) {
        throw StateError(QStringLiteral("Stopping the preview for the format change failed: ") +
                         failed->message);
    }
}

QCoro::Task<void> restartPreviewAfterFormatChange(MainPreviewCommandPort* port) {
    auto starting = port->start(true);
    const PreviewCommandResult result = co_await std::move(starting);
    if (const auto* failed = std::get_if<PreviewCommandFailed>(&result)) {
        throw StateError(QStringLiteral("Restarting the preview after the format change failed: ") +
                         failed->message);
    }
}

}  // namespace

LocalCameraStreamingFormatState LocalCameraStreamingFormatState::copyWith(std::optional<bool> applying,
                                                                          std::optional<QString> error,
                                                                          bool clearErrorMessage) const {
    LocalCameraStreamingFormatState next;
    next.isApplying = applying.value_or(isApplying);
    next.errorMessage = clearErrorMessage ? std::nullopt : std::move(error);
    return next;
}

LocalCameraStreamingFormatNotifier::LocalCameraStreamingFormatNotifier(ProviderContainer& container,
                                                                       int cameraResponseLimitMs)
    : StateNotifier(LocalCameraStreamingFormatState{}),
      container_(container),
      cameraResponseLimitMs_(cameraResponseLimitMs) {}

LocalCameraStreamingFormatNotifier::~LocalCameraStreamingFormatNotifier() = default;

// A plain function, not a coroutine, so the references into the store are used only before
// anything can suspend. What travels on is an index and a QPointer, both by value. The selector
// gets the new format together with the resolution in use.
QCoro::Task<void> LocalCameraStreamingFormatNotifier::selectFormat(QString format) {
    const auto& store = container_.read(localCameraMainSessionStoreProvider);
    if (!store.mainLocalSession) return streamingFormatNothingToDo();
    const PreparedLocalCamera& camera = store.mainLocalSession->camera();
    const std::optional<LocalCameraFormatEntity> selected = camera.selectedFormat();
    if (!selected) return streamingFormatNothingToDo();
    const std::optional<int> index =
        selector_.selectByFormat(format, camera.formats(), selected->resolutionString());
    return applyResolvedFormatIndex(Self(this), index);
}

QCoro::Task<void> LocalCameraStreamingFormatNotifier::selectResolution(QString resolution) {
    const auto& store = container_.read(localCameraMainSessionStoreProvider);
    if (!store.mainLocalSession) return streamingFormatNothingToDo();
    const PreparedLocalCamera& camera = store.mainLocalSession->camera();
    const std::optional<LocalCameraFormatEntity> selected = camera.selectedFormat();
    if (!selected) return streamingFormatNothingToDo();
    const std::optional<int> index =
        selector_.selectByResolution(selected->formatDisplayName(), camera.formats(), resolution);
    return applyResolvedFormatIndex(Self(this), index);
}

// The format and resolution in use both go to the selector, so the frame rate is the only new part
// of the request.
QCoro::Task<void> LocalCameraStreamingFormatNotifier::selectFramerate(int framerate) {
    const auto& store = container_.read(localCameraMainSessionStoreProvider);
    if (!store.mainLocalSession) return streamingFormatNothingToDo();
    const PreparedLocalCamera& camera = store.mainLocalSession->camera();
    const std::optional<LocalCameraFormatEntity> selected = camera.selectedFormat();
    if (!selected) return streamingFormatNothingToDo();
    const std::optional<int> index = selector_.selectByFramerate(
        selected->formatDisplayName(), selected->resolutionString(), camera.formats(), framerate);
    return applyResolvedFormatIndex(Self(this), index);
}

QCoro::Task<void> LocalCameraStreamingFormatNotifier::applyResolvedFormatIndex(
    Self self, std::optional<int> formatIndex) {
    if (!self) co_return;
    // Without a matching entry no use case is built, so the running stream is left alone and only
    // the message changes.
    if (!formatIndex) {
        self->setState(self->state().copyWith(false, kNoMatchMessage));
        co_return;
    }
    auto applying = applyFormatIndex(self, *formatIndex);
    co_await std::move(applying);
}

QCoro::Task<void> LocalCameraStreamingFormatNotifier::applyFormatIndex(Self self, int formatIndex) {
    if (!self) co_return;
    const auto& store = self->container_.read(localCameraMainSessionStoreProvider);
    if (!store.mainLocalSession) co_return;
    // Choosing the entry already in use, say index 4 while 4 is selected, builds no use case. It
    // only clears an earlier error; isApplying is given as nullopt and so keeps its value.
    if (store.mainLocalSession->camera().selectedFormatIndex() == formatIndex) {
        self->setState(self->state().copyWith(std::nullopt, std::nullopt, true));
        co_return;
    }

    // Set before the await, so that listeners can see the change in progress and the error of the
    // previous attempt is gone meanwhile.
    self->setState(self->state().copyWith(true, std::nullopt, true));
    // Owned by this frame: it has to outlive its call even when the notifier goes.
    const std::unique_ptr<ApplyMainLocalCameraStreamFormatUseCase> useCase = self->buildApplyFormatUseCase();
    // Held outside the handler because both the log entry and the final state need it after the
    // try block.
    std::exception_ptr failure;
    try {
        auto applying = useCase->call(formatIndex);
        co_await std::move(applying);
    } catch (...) {
        failure = std::current_exception();
    }
    // Logging comes before the check on self and uses nothing of the instance, so a failure is
    // recorded even if the notifier was destroyed during the await.
    if (failure) {
        devLogError(QStringLiteral("Failed to apply local camera streaming format"), kLogTag,
                    errorText(failure), std::nullopt, LogData{{QStringLiteral("formatIndex"), formatIndex}});
    }
    // Destroying the notifier during the await nulls the QPointer. Without this second check the
    // state of a dead object would be written.
    if (!self) co_return;
    if (failure) {
        self->setState(self->state().copyWith(false, errorText(failure)));
    } else {
        self->setState(self->state().copyWith(false, std::nullopt, true));
    }
}

std::unique_ptr<ApplyMainLocalCameraStreamFormatUseCase>
LocalCameraStreamingFormatNotifier::buildApplyFormatUseCase() {
    MainPreviewCommandPort* port = &container_.read(mainPreviewCommandPortProvider);
    // Each lambda only passes a copy of the pointer to a free coroutine. If the lambda were a
    // coroutine itself, its frame would reach the capture through the lambda object and dangle
    // once that was gone. The text given to stop is not used.
    auto stop = [port](QString) { return stopPreviewForFormatChange(port); };
    auto start = [port]() { return restartPreviewAfterFormatChange(port); };
    return std::make_unique<ApplyMainLocalCameraStreamFormatUseCase>(
        container_.read(eventBusProvider), container_.read(localCameraMainSessionStoreProvider),
        container_.read(quorbelDeviceDatasourceProvider),
        container_.read(localCameraStreamOrchestratorProvider), std::move(stop), std::move(start),
        cameraResponseLimitMs_);
}

}  // namespace zv
