#pragma once

#include <memory>

#include <QString>

#include <qcoro/qcorofwd.h>

#include "core/di/provider_container.h"
#include "features/camera_preview/domain/entities/preview_command_result.h"
#include "features/local_camera/domain/entities/streaming/local_camera_stream_stop_reason.h"
#include "features/main_camera/domain/services/main_camera_lifecycle_guard.h"

namespace zv {

class CameraPreviewNotifier;

// How other features start and stop the main preview; nothing else touches the preview notifier.
// The plain forms queue in the lifecycle guard themselves and must not be called from inside a
// guarded run (they would wait for it for ever); the in-transaction forms are for callers inside
// one, with its token. The OrThrow forms turn every result but success into a StateError.
class MainPreviewCommandPort {
public:
    // Borrows the preview; none only in a fake that overrides every command it is given.
    explicit MainPreviewCommandPort(CameraPreviewNotifier* preview) : preview_(preview) {}
    virtual ~MainPreviewCommandPort() = default;

    // Virtual so that tests can make a command throw.
    virtual QCoro::Task<PreviewCommandResult> start(bool allowWhileLoading = false);
    virtual QCoro::Task<PreviewCommandResult> stop(
        bool keepLoading = false,
        LocalCameraStreamStopReason reason = LocalCameraStreamStopReason::userRequested);
    // The restart after a profile's format change, which may find the preview held by its stop.
    QCoro::Task<void> startOrThrow();
    // Holds the preview busy until startOrThrow: every caller restarts on every path.
    QCoro::Task<void> stopOrThrow();

    QCoro::Task<PreviewCommandResult> startInTransaction(MainCameraLifecycleOwnership ownership);
    QCoro::Task<void> startInTransactionOrThrow(MainCameraLifecycleOwnership ownership, QString action);
    QCoro::Task<PreviewCommandResult> stopInTransaction(MainCameraLifecycleOwnership ownership,
                                                        bool keepLoading, LocalCameraStreamStopReason reason);
    QCoro::Task<void> stopInTransactionOrThrow(MainCameraLifecycleOwnership ownership, QString action,
                                               LocalCameraStreamStopReason reason, bool keepLoading = false);

private:
    CameraPreviewNotifier* preview_;
};

// Throws a StateError "<action> failed: <message>" or "<action> was not completed: <reason>"
// unless the result succeeded.
void requirePreviewCommandSucceeded(const PreviewCommandResult& result, const QString& action);

// Held for the life of the application.
extern const Provider<MainPreviewCommandPort> mainPreviewCommandPortProvider;

}  // namespace zv
