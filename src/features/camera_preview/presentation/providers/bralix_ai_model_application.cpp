/*
 * Brings a model choice or the load-on-streaming flag into effect by one of two routes.
 * isStreamingCurrentBralix decides: if the preview streams the given camera, it is stopped and
 * started again, otherwise the model is loaded directly or nothing happens. The public methods
 * look the notifiers up in the container and pass them as pointers to free coroutines, so those
 * notifiers must outlive the run.
 */
#include "features/camera_preview/presentation/providers/bralix_ai_model_application.h"

#include <memory>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "features/bralix/di/bralix_ai_model_providers.h"
#include "features/bralix/di/bralix_state_providers.h"
#include "features/bralix/presentation/providers/bralix_load_ai_model_on_streaming_notifier.h"
#include "features/bralix/presentation/providers/bralix_notifier.h"
#include "features/camera_preview/di/camera_preview_providers.h"
#include "features/camera_preview/presentation/providers/camera_preview_notifier.h"

namespace zv {

namespace {

// Stop (kept loading), start again so that the start loads the selected model, then read the
// camera's models anew. An ignored or failed step ends it.
QCoro::Task<void> restartBralixPreview(CameraPreviewNotifier* preview, BralixNotifier* bralix, QString ip) {
    auto stopping = preview->stopStreaming(true, LocalCameraStreamStopReason::userRequested);
    const PreviewCommandResult stopped = co_await std::move(stopping);
    if (!isSucceeded(stopped)) co_return;
    // Reached only after a successful stop. If this start does not succeed, the preview stays
    // stopped and the models are not read again.
    auto starting = preview->startStreaming(true);
    const PreviewCommandResult started = co_await std::move(starting);
    if (!isSucceeded(started)) co_return;
    auto refreshing = bralix->refreshAiModels(ip);
    co_await std::move(refreshing);
}

// The address comes by value because applySelectedModel is no coroutine: it returns this task at
// once, and the caller's string behind its reference may be gone before the task ends.
QCoro::Task<void> loadBralixModelDirectly(BralixNotifier* bralix, QString ip) {
    // The outcome is in the camera's model message.
    auto loading = bralix->loadSelectedAiModel(ip);
    co_await std::move(loading);
}

QCoro::Task<void> storeLoadOnStreaming(BralixLoadAiModelOnStreamingNotifier* flag, bool enabled) {
    auto storing = flag->setEnabled(enabled);
    co_await std::move(storing);
}

QCoro::Task<void> nothingToApply() { co_return; }

}  // namespace

// A preview that is still loading counts as not streaming. With the preview on camera A, a
// question about camera B gives false, so B's model is loaded directly and A's stream is left
// alone. For a local target get_if gives null, which is false too.
bool BralixAiModelApplication::isStreamingCurrentBralix(const QString& ip) const {
    const CameraPreviewState& state = container_.read(cameraPreviewNotifierProvider).state();
    if (!state.isStreaming || state.isLoading || !state.target) return false;
    const auto* bralix = std::get_if<BralixPreviewTarget>(&*state.target);
    return bralix && bralix->ip == ip;
}

QCoro::Task<void> BralixAiModelApplication::applySelectedModel(const QString& ip) {
    if (isStreamingCurrentBralix(ip)) {
        return restartBralixPreview(&container_.read(cameraPreviewNotifierProvider),
                                    &container_.read(bralixProvider), ip);
    }
    return loadBralixModelDirectly(&container_.read(bralixProvider), ip);
}

// Unlike applySelectedModel, does nothing when the camera is not streaming, as there is no running
// stream to rid of its model.
QCoro::Task<void> BralixAiModelApplication::restartCurrentPreviewIfStreaming(const QString& ip) {
    if (!isStreamingCurrentBralix(ip)) return nothingToApply();
    return restartBralixPreview(&container_.read(cameraPreviewNotifierProvider),
                                &container_.read(bralixProvider), ip);
}

// The flag is stored before anything is applied, so that a restarted stream starts under the new
// setting. If storing throws, nothing is applied. Without an address the call ends after storing.
QCoro::Task<void> BralixAiModelApplication::setLoadOnStreaming(bool enabled, std::optional<QString> ip) {
    // The application lives as long as the container that holds it.
    auto storing = storeLoadOnStreaming(&container_.read(bralixLoadAiModelOnStreamingProvider), enabled);
    co_await std::move(storing);
    if (!ip) co_return;
    auto applying = enabled ? applySelectedModel(*ip) : restartCurrentPreviewIfStreaming(*ip);
    co_await std::move(applying);
}

}  // namespace zv
