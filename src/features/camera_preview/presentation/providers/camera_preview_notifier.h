#pragma once

#include <memory>
#include <optional>

#include <QPointer>
#include <QString>

#include <qcoro/qcorofwd.h>

#include "core/state/state_notifier.h"
#include "features/camera_preview/domain/entities/camera_preview_target.h"
#include "features/camera_preview/domain/entities/preview_command_result.h"
#include "features/camera_preview/presentation/state/camera_preview_state.h"
#include "features/local_camera/domain/entities/streaming/local_camera_stream_stop_reason.h"
#include "features/main_camera/domain/services/main_camera_lifecycle_guard.h"

namespace zv {

class AppCleanupRegistry;
class BralixNotifier;
class BralixStreamsStartedHere;
class CameraPreviewStreamCoordinator;
class MainCameraStreamLivenessNotifier;
class MainPreviewPropertyRefresher;
class MainPreviewSoftwareRenderingFramesNotifier;
class MainPreviewStreamController;
struct BralixState;

using PreviewTargetSource = StateNotifier<std::optional<CameraPreviewTarget>>;

// The one holder of the main preview's state. Every start and stop of the main preview ends here,
// inside the main camera lifecycle guard; the notifier keeps the stream liveness in step, follows
// the preview target and the Bralix cameras' state, and turns a fatal error of the local stream
// into a stopped preview with a message. Commands never queue by themselves: one that finds the
// preview in the wrong state is ignored at once.
class CameraPreviewNotifier : public StateNotifier<CameraPreviewState> {
public:
    // Borrowed, each for the life of the notifier.
    struct Dependencies {
        CameraPreviewStreamCoordinator* coordinator = nullptr;
        MainCameraLifecycleGuard* guard = nullptr;
        MainCameraStreamLivenessNotifier* liveness = nullptr;
        PreviewTargetSource* targets = nullptr;
        // Optional: without it a Bralix target never follows its camera's state.
        BralixNotifier* bralix = nullptr;
        MainPreviewSoftwareRenderingFramesNotifier* softwareFrames = nullptr;
        // Optional: without it nothing is read again after a start.
        MainPreviewPropertyRefresher* properties = nullptr;
        // Optional, with the next: with both the window's close stops a network camera's stream the
        // preview plays and this run started, which would otherwise go on encoding for nobody.
        AppCleanupRegistry* cleanup = nullptr;
        // The streams this run started; a stream the camera already ran for another client before
        // the preview took it over is left running at the exit.
        const BralixStreamsStartedHere* networkStreamsStartedHere = nullptr;
    };

    // How long the window's close waits for a network camera to stop its stream.
    static constexpr int kExitStopLimitMs = 3000;

    explicit CameraPreviewNotifier(Dependencies dependencies);
    ~CameraPreviewNotifier() override;

    // Queue in the lifecycle guard; must not be called from inside it.
    QCoro::Task<PreviewCommandResult> startStreaming(bool allowWhileLoading = false);
    QCoro::Task<PreviewCommandResult> stopStreaming(
        bool keepLoading = false,
        LocalCameraStreamStopReason reason = LocalCameraStreamStopReason::userRequested);
    // For callers already inside the guard; a token that is not the active run's throws.
    QCoro::Task<PreviewCommandResult> startStreamingInTransaction(MainCameraLifecycleOwnership ownership,
                                                                  bool allowWhileLoading);
    QCoro::Task<PreviewCommandResult> stopStreamingInTransaction(MainCameraLifecycleOwnership ownership,
                                                                 LocalCameraStreamStopReason reason,
                                                                 bool keepLoading = false);

    // Streams, has a target and the liveness is live for it.
    bool isCurrentTargetStreaming() const;
    // errorCode: the stream's native code, -999 after a fatal sink failure.
    QCoro::Task<void> handleLocalPreviewStreamError(QString devicePath, int errorCode);
    void setLocalPreviewFps(const QString& devicePath, double fps);

    const MainPreviewStreamController& streamController() const { return *streamController_; }

private:
    using Self = QPointer<CameraPreviewNotifier>;

    static QCoro::Task<PreviewCommandResult> runStart(Self self, MainCameraLifecycleOwnership ownership,
                                                      bool allowWhileLoading);
    static QCoro::Task<PreviewCommandResult> runStop(Self self, MainCameraLifecycleOwnership ownership,
                                                     LocalCameraStreamStopReason reason, bool keepLoading);
    static QCoro::Task<void> runStreamError(Self self, QString devicePath, int errorCode);
    static QCoro::Task<void> runStreamErrorSection(Self self, MainCameraStreamGeneration ticket,
                                                   QString devicePath, std::shared_ptr<bool> handled,
                                                   MainCameraLifecycleOwnership ownership);

    void onPreviewTargetChanged(const std::optional<CameraPreviewTarget>& previous,
                                const std::optional<CameraPreviewTarget>& next);
    void syncBralixStreamingState(const BralixState& bralix);
    // After every successful start: the camera controls read again, not awaited by the start; a
    // failure is only logged.
    void refreshPropertiesAfterStreamingStarted();
    static QCoro::Task<void> runPropertyRefresh(MainPreviewPropertyRefresher* properties);
    static QCoro::Task<void> stopNetworkStreamForExit(Self self);
    static QCoro::Task<void> runExitStop(Self self, MainCameraLifecycleOwnership ownership);
    bool isLocalTargetWithPath(const QString& devicePath) const;

    Dependencies use_;
    std::unique_ptr<MainPreviewStreamController> streamController_;
};

// The state a new target value gives, before a camera change is taken into account.
CameraPreviewState cameraPreviewStateFromTarget(const std::optional<CameraPreviewTarget>& target,
                                                const CameraPreviewState& previous);

}  // namespace zv
