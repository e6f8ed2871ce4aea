/*
 * Keeps the main preview's state in step with three sources: the chosen target, the Bralix device
 * states and the commands that start or stop the stream. Commands and stream errors pass through
 * the lifecycle guard to runStart or runStop, which update the liveness and leave the streaming
 * itself to the stream controller. The controller reads and writes the state through callbacks.
 * Coroutines that use the notifier are static and hold a weak pointer to it, which they must test
 * again after each wait, since the notifier may be gone by then.
 */
#include "features/camera_preview/presentation/providers/camera_preview_notifier.h"

#include <utility>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "core/lifecycle/app_cleanup_registry.h"
#include "core/utils/app_logger.h"
#include "features/bralix/domain/services/bralix_streams_started_here.h"
#include "features/bralix/presentation/providers/bralix_notifier.h"
#include "features/camera_preview/domain/services/camera_preview_stream_coordinator.h"
#include "features/camera_preview/domain/services/main_preview_property_refresher.h"
#include "features/camera_preview/presentation/providers/main_preview_software_rendering_frames_notifier.h"
#include "features/camera_preview/presentation/providers/main_preview_stream_controller.h"
#include "features/main_camera/domain/services/main_camera_lifecycle_guard.h"
#include "features/main_camera/presentation/providers/main_camera_stream_liveness_notifier.h"

namespace zv {

// Builds a fresh state around the target and carries over the flags, error and frame rate. The
// texture path or stream URL is filled in only if the previous state was streaming. Without a
// target everything falls back to the defaults, so nothing of the old camera remains.
CameraPreviewState cameraPreviewStateFromTarget(const std::optional<CameraPreviewTarget>& target,
                                                const CameraPreviewState& previous) {
    if (!target) return CameraPreviewState{};
    CameraPreviewState next;
    next.target = target;
    next.isStreaming = previous.isStreaming;
    next.isLoading = previous.isLoading;
    next.errorMessage = previous.errorMessage;
    next.latestFps = previous.latestFps;
    if (const auto* local = std::get_if<LocalCameraPreviewTarget>(&*target); local && previous.isStreaming) {
        next.localTextureDevicePath = local->devicePath;
    }
    if (const auto* bralix = std::get_if<BralixPreviewTarget>(&*target); bralix && previous.isStreaming) {
        next.bralixRtspUrl = bralix->rtspUrl;
    }
    next.bralixPlayerGeneration = 0;
    return next;
}

CameraPreviewNotifier::CameraPreviewNotifier(Dependencies dependencies)
    : StateNotifier(cameraPreviewStateFromTarget(dependencies.targets->state(), CameraPreviewState{})),
      use_(dependencies) {
    // The callbacks capture this directly, which works because the notifier owns the controller.
    streamController_ = std::make_unique<MainPreviewStreamController>(
        *use_.coordinator, [this] { return state(); },
        [this](const CameraPreviewState& next) { setState(next); },
        [this] { refreshPropertiesAfterStreamingStarted(); });
    use_.targets->listen(this, [this](const std::optional<CameraPreviewTarget>& previous,
                                      const std::optional<CameraPreviewTarget>& next) {
        onPreviewTargetChanged(previous, next);
    });
    if (use_.bralix) {
        use_.bralix->listen(
            this, [this](const BralixState&, const BralixState& next) { syncBralixStreamingState(next); });
    }
    // The exit callback holds a weak pointer, while this serves as the key by which the destructor
    // takes the registration back.
    if (use_.cleanup && use_.networkStreamsStartedHere) {
        use_.cleanup->registerCallback([self = Self(this)] { return stopNetworkStreamForExit(self); }, this,
                                       QStringLiteral("CameraPreviewNotifier"), kExitStopLimitMs);
    }
}

CameraPreviewNotifier::~CameraPreviewNotifier() {
    if (use_.cleanup) use_.cleanup->unregister(this);
}

// Picks out the cases worth queueing for at the exit. The state is tested again in runExitStop,
// because it can change while the section waits for its turn in the guard.
QCoro::Task<void> CameraPreviewNotifier::stopNetworkStreamForExit(Self self) {
    if (!self) co_return;
    // A local camera's stream ends with the main session's own clean-up.
    const CameraPreviewState& s = self->state();
    if (!s.target || !std::holds_alternative<BralixPreviewTarget>(*s.target)) co_return;
    // Loading is let through too: a start under way now may be streaming by the time the section
    // runs.
    if (!s.isStreaming && !s.isLoading) co_return;
    // In the lifecycle guard, after a start still under way: only then is it known whether this run
    // started the stream.
    QCoro::Task<void> section = self->use_.guard->runExclusive(
        [self](const MainCameraLifecycleOwnership& ownership) { return runExitStop(self, ownership); });
    co_await std::move(section);
}

QCoro::Task<void> CameraPreviewNotifier::runExitStop(Self self, MainCameraLifecycleOwnership ownership) {
    if (!self) co_return;
    // A copy, so that the target pointer taken from it below stays valid whatever happens to the
    // notifier's state.
    const CameraPreviewState s = self->state();
    if (!s.target || !s.isStreaming) co_return;
    const auto* target = std::get_if<BralixPreviewTarget>(&*s.target);
    if (!target) co_return;
    const LogData where{{QStringLiteral("ip"), target->ip}};
    if (!self->use_.networkStreamsStartedHere->contains(target->ip)) {
        devLogInfo(QStringLiteral("Leaving the network camera's stream running at the exit: this run did not "
                                  "start it"),
                   QStringLiteral("CameraPreviewNotifier"), where);
        co_return;
    }
    devLogInfo(QStringLiteral("Stopping the network camera's preview stream for the exit"),
               QStringLiteral("CameraPreviewNotifier"), where);
    QCoro::Task<PreviewCommandResult> stopping =
        runStop(self, std::move(ownership), LocalCameraStreamStopReason::sessionReleased, false);
    co_await std::move(stopping);
}

void CameraPreviewNotifier::refreshPropertiesAfterStreamingStarted() {
    // The returned task is dropped on purpose. QCoro tasks begin at once and go on without being
    // awaited, so the start does not wait for the refresh.
    if (use_.properties) runPropertyRefresh(use_.properties);
}

// Takes the refresher and not the notifier, so it can finish without touching the notifier.
// Failures are caught here because no caller awaits the task and would see them.
QCoro::Task<void> CameraPreviewNotifier::runPropertyRefresh(MainPreviewPropertyRefresher* properties) {
    std::exception_ptr failure;
    try {
        auto refreshing = properties->refresh();
        co_await std::move(refreshing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        devLogWarning(QStringLiteral("Failed to refresh properties after preview streaming started"),
                      QStringLiteral("CameraPreviewNotifier"),
                      LogData{{QStringLiteral("error"), errorText(failure)},
                              {QStringLiteral("stackTrace"), QString()}});
    }
}

// Separates a real camera change from a new value for the same camera. A change ends the old
// stream's liveness and resets the streaming fields; a new value for the same camera keeps what is
// running. Two empty targets count as the same camera.
void CameraPreviewNotifier::onPreviewTargetChanged(const std::optional<CameraPreviewTarget>& previous,
                                                   const std::optional<CameraPreviewTarget>& next) {
    const CameraPreviewState current = state();
    const CameraPreviewState base = cameraPreviewStateFromTarget(next, current);
    const bool sameCamera = (!previous && !next) || (previous && next && isSameCamera(*previous, *next));
    if (!sameCamera) {
        // beginStart is used here to end the old camera's liveness; its ticket is not kept, so no
        // start completes it.
        if (previous) use_.liveness->beginStart(streamIdentityOf(*previous));
        // Moves the controller to a new generation, so an operation begun for the old camera no
        // longer belongs to the current one.
        streamController_->nextOperationGeneration();
        if (const auto* local = previous ? std::get_if<LocalCameraPreviewTarget>(&*previous) : nullptr) {
            use_.softwareFrames->clearDevice(local->devicePath);
        }
        // The base was built from the old camera's state and has to be corrected. Going from a
        // streaming /dev/video0 to /dev/video2, it says streaming with texture path /dev/video2,
        // although nothing was started for that device.
        setState(base.copyWith({.isStreaming = false,
                                .isLoading = false,
                                .clearLocalTextureDevicePath = true,
                                .clearBralixRtspUrl = true,
                                .clearLatestFps = true}));
        return;
    }
    // The running stream's own values override those derived from the new target. If the preview
    // plays URL A and the same camera's target now names URL B, the state stays on A. A value
    // missing in the current state leaves the base's value in place.
    CameraPreviewStateChanges kept{.isStreaming = current.isStreaming, .isLoading = current.isLoading};
    if (current.localTextureDevicePath) kept.localTextureDevicePath = current.localTextureDevicePath;
    if (current.bralixRtspUrl) kept.bralixRtspUrl = current.bralixRtspUrl;
    if (current.latestFps) kept.latestFps = current.latestFps;
    setState(base.copyWith(kept));
}

// Copies a Bralix camera's streaming status into the preview, so a stream started or stopped
// elsewhere shows here as well. It does nothing while the target is empty or a local camera.
void CameraPreviewNotifier::syncBralixStreamingState(const BralixState& bralix) {
    const CameraPreviewState current = state();
    if (!current.target) return;
    const auto* target = std::get_if<BralixPreviewTarget>(&*current.target);
    if (!target) return;
    const MainCameraStreamIdentity identity = streamIdentityOf(*current.target);
    const BralixDeviceStates::Entry entry = bralix.deviceStates.value(target->ip);
    // A camera without an entry counts as stopped: its liveness ends, the operation generation
    // moves on, and the URL and frame rate are cleared. The loading flag is left as it was.
    if (!entry) {
        use_.liveness->beginStart(identity);
        streamController_->nextOperationGeneration();
        setState(
            current.copyWith({.isStreaming = false, .clearBralixRtspUrl = true, .clearLatestFps = true}));
        return;
    }
    const BralixEntity& device = entry->device;
    if (device.isStreaming()) {
        use_.liveness->markLive(identity);
    } else {
        // Used to end the liveness, not to start a stream; the ticket is dropped.
        use_.liveness->beginStart(identity);
    }
    CameraPreviewStateChanges changes{.isStreaming = device.isStreaming()};
    const std::optional<QString> rtspUrl =
        device.streamStatus() ? device.streamStatus()->rtspUrl : std::nullopt;
    // A missing URL needs the explicit clear flag, because a change left unset keeps the old
    // value.
    if (rtspUrl) {
        changes.bralixRtspUrl = rtspUrl;
    } else {
        changes.clearBralixRtspUrl = true;
    }
    setState(current.copyWith(changes));
}

// The guard may run the section much later, so it captures a weak pointer. If the notifier is gone
// by then, runStart returns an ignored result instead of touching it.
QCoro::Task<PreviewCommandResult> CameraPreviewNotifier::startStreaming(bool allowWhileLoading) {
    const Self self(this);
    return use_.guard->runExclusive([self, allowWhileLoading](const MainCameraLifecycleOwnership& ownership) {
        return runStart(self, ownership, allowWhileLoading);
    });
}

QCoro::Task<PreviewCommandResult> CameraPreviewNotifier::stopStreaming(bool keepLoading,
                                                                       LocalCameraStreamStopReason reason) {
    const Self self(this);
    return use_.guard->runExclusive(
        [self, keepLoading, reason](const MainCameraLifecycleOwnership& ownership) {
            return runStop(self, ownership, reason, keepLoading);
        });
}

// Goes straight to runStart with the caller's token. Queueing again would make the caller wait for
// a turn that comes only after its own run ends.
QCoro::Task<PreviewCommandResult> CameraPreviewNotifier::startStreamingInTransaction(
    MainCameraLifecycleOwnership ownership, bool allowWhileLoading) {
    return runStart(Self(this), std::move(ownership), allowWhileLoading);
}

QCoro::Task<PreviewCommandResult> CameraPreviewNotifier::stopStreamingInTransaction(
    MainCameraLifecycleOwnership ownership, LocalCameraStreamStopReason reason, bool keepLoading) {
    return runStop(Self(this), std::move(ownership), reason, keepLoading);
}

// Takes a liveness ticket before the controller starts and completes it after success. A target
// change or stop in between calls beginStart again, and the ticket lets the liveness tell this
// start from the later call.
QCoro::Task<PreviewCommandResult> CameraPreviewNotifier::runStart(Self self,
                                                                  MainCameraLifecycleOwnership ownership,
                                                                  bool allowWhileLoading) {
    if (!self) co_return PreviewCommandIgnored{preview_command_texts::noPreviewCamera()};
    self->use_.guard->assertOwnership(ownership);
    const CameraPreviewState state = self->state();
    std::optional<MainCameraStreamGeneration> ticket;
    // A ticket is taken only if the preview can start. With a stream already running, beginStart
    // would end the liveness of that stream for a command that starts nothing.
    if (state.target && (allowWhileLoading || !state.isLoading) && !state.isStreaming) {
        ticket = self->use_.liveness->beginStart(streamIdentityOf(*state.target));
    }
    // Fetched before the wait, because self may be null once the start returns.
    MainCameraStreamLivenessNotifier* const liveness = self->use_.liveness;
    QCoro::Task<PreviewCommandResult> starting = self->streamController_->start(allowWhileLoading);
    PreviewCommandResult result = co_await std::move(starting);
    if (isSucceeded(result) && ticket) liveness->completeStart(*ticket);
    co_return result;
}

QCoro::Task<PreviewCommandResult> CameraPreviewNotifier::runStop(Self self,
                                                                 MainCameraLifecycleOwnership ownership,
                                                                 LocalCameraStreamStopReason reason,
                                                                 bool keepLoading) {
    if (!self) co_return PreviewCommandIgnored{preview_command_texts::noPreviewCamera()};
    self->use_.guard->assertOwnership(ownership);
    const CameraPreviewState state = self->state();
    // The stream stops being live before it is stopped.
    if (state.target && !state.isLoading && state.isStreaming) {
        self->use_.liveness->beginStart(streamIdentityOf(*state.target));
    }
    QCoro::Task<PreviewCommandResult> stopping = self->streamController_->stop(keepLoading, reason);
    PreviewCommandResult result = co_await std::move(stopping);
    co_return result;
}

// The flag alone is not enough: after a stream error the liveness ends at once, while isStreaming
// can stay true until the queued stop has run.
bool CameraPreviewNotifier::isCurrentTargetStreaming() const {
    const CameraPreviewState& s = state();
    return s.isStreaming && s.target && use_.liveness->isLiveFor(streamIdentityOf(*s.target));
}

bool CameraPreviewNotifier::isLocalTargetWithPath(const QString& devicePath) const {
    if (!state().target) return false;
    const auto* local = std::get_if<LocalCameraPreviewTarget>(&*state().target);
    return local && local->devicePath == devicePath;
}

QCoro::Task<> CameraPreviewNotifier::handleLocalPreviewStreamError(QString devicePath, int errorCode) {
    return runStreamError(Self(this), std::move(devicePath), errorCode);
}

// Handles a fatal error of the local stream in three steps: end the liveness, stop the stream
// inside the guard, then show the message. The ticket from the first step lets the guarded section
// recognise that a later start or stop has overtaken the error.
QCoro::Task<> CameraPreviewNotifier::runStreamError(Self self, QString devicePath, int errorCode) {
    if (!self) co_return;
    MainPreviewSoftwareRenderingFramesNotifier* const frames = self->use_.softwareFrames;
    // An error for another device, or for a preview that is not streaming, only clears that
    // device's frames; the current preview and its message stay untouched.
    if (!self->isLocalTargetWithPath(devicePath) || !self->state().isStreaming) {
        frames->clearDevice(devicePath);
        co_return;
    }
    MainCameraStreamLivenessNotifier* const liveness = self->use_.liveness;
    const MainCameraStreamIdentity identity = streamIdentityOf(*self->state().target);
    // Not live from now on, before the stop has even been queued.
    const MainCameraStreamGeneration ticket = liveness->beginStart(identity);
    // shared: the guarded section may run, and set it, after this coroutine stopped waiting for it
    const auto handled = std::make_shared<bool>(false);
    MainCameraLifecycleGuard* const guard = self->use_.guard;
    QCoro::Task<> section = guard->runExclusive(
        [self, ticket, devicePath, handled](const MainCameraLifecycleOwnership& ownership) {
            return runStreamErrorSection(self, ticket, devicePath, handled, ownership);
        });
    try {
        co_await std::move(section);
    } catch (...) {
        // A failed stop is in the state already; only a stream that is no longer live counts below.
    }
    if (!self) co_return;
    // Without handled the error was outdated when its turn came. If the stream is live again, a
    // newer start has succeeded, and its frames must not be cleared or a stale error shown.
    if (!*handled || liveness->isLiveFor(identity)) co_return;
    frames->clearDevice(devicePath);
    // The target may have changed during the wait. The failed device's frames are cleared in any
    // case, but the message is shown only while that device is still the target. Code -999 gives
    // "Streaming stopped with camera error code -999."
    if (self->isLocalTargetWithPath(devicePath)) {
        self->setState(self->state().copyWith(
            {.errorMessage = QStringLiteral("Streaming stopped with camera error code ") +
                             QString::number(errorCode) + QStringLiteral(".")}));
    }
}

// Runs inside the guard and calls runStop directly with the token it was given. If the stop
// throws, handled is already set, so runStreamError still goes on to its liveness check and the
// message.
QCoro::Task<> CameraPreviewNotifier::runStreamErrorSection(Self self, MainCameraStreamGeneration ticket,
                                                           QString devicePath, std::shared_ptr<bool> handled,
                                                           MainCameraLifecycleOwnership ownership) {
    if (!self) co_return;
    // A stop or start since the error (a user's stop queued earlier) makes it outdated.
    if (!self->use_.liveness->isCurrentInvalidation(ticket) || !self->isLocalTargetWithPath(devicePath))
        co_return;
    *handled = true;
    // Handled is set before this test, so a preview that is no longer streaming needs no stop but
    // still gets the error message.
    if (!self->state().isStreaming) co_return;
    QCoro::Task<PreviewCommandResult> stopping =
        runStop(self, ownership, LocalCameraStreamStopReason::workerFatalError, false);
    co_await std::move(stopping);
}

// Compares with the texture path and not the target. The path is empty after a camera change, so a
// late report from the old device is dropped and cannot bring back a cleared frame rate.
void CameraPreviewNotifier::setLocalPreviewFps(const QString& devicePath, double fps) {
    if (state().localTextureDevicePath != devicePath) return;
    setState(state().copyWith({.latestFps = fps}));
}

}  // namespace zv
