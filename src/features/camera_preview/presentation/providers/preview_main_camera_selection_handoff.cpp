/*
 * Stops the running preview before the selected main camera changes, within the lifecycle
 * transaction the caller already holds. A local camera is stopped through the preview's command
 * port and a Bralix camera through its own notifier, both with the caller's ownership token.
 * Failures are thrown, so the caller can hold back the change.
 */
#include "features/camera_preview/presentation/providers/preview_main_camera_selection_handoff.h"

#include <memory>

#include <qcoro/qcorotask.h>

#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/bralix/di/bralix_state_providers.h"
#include "features/bralix/domain/exceptions/bralix_exceptions.h"
#include "features/bralix/presentation/providers/bralix_notifier.h"
#include "features/camera_preview/di/camera_preview_providers.h"
#include "features/camera_preview/presentation/providers/camera_preview_notifier.h"
#include "features/camera_preview/presentation/providers/main_preview_command_port.h"

namespace zv {

namespace {

const QString kSelectionHandoffTag = QStringLiteral("MainCameraSelectionHandoff");
const QString kStopBeforeChangeAction = QStringLiteral("stop preview before changing the selected camera");

// Returns quietly when nothing is streaming, and throws when the preview is busy or shows another
// camera.
QCoro::Task<void> stopLocalPreview(CameraPreviewNotifier* preview, MainPreviewCommandPort* port,
                                   QString devicePath, MainCameraLifecycleOwnership ownership,
                                   LocalCameraStreamStopReason reason) {
    // A reference into the notifier, so it is read only before the co_await, as the stop changes
    // that state.
    const CameraPreviewState& state = preview->state();
    // Tested before isStreaming: a start in progress has isLoading set and isStreaming still
    // false, and would otherwise pass as nothing to stop.
    if (state.isLoading) {
        throw StateError(QStringLiteral("Cannot change the selected camera while the preview is busy."));
    }
    if (!state.isStreaming) co_return;
    const auto* local = state.target ? std::get_if<LocalCameraPreviewTarget>(&*state.target) : nullptr;
    // local is null both without a target and for a Bralix one. Going on would stop a stream other
    // than the one the caller named.
    if (!local || local->devicePath != devicePath) {
        throw StateError(
            QStringLiteral("Cannot stop the selected local camera because the preview target changed."));
    }
    QCoro::Task<void> stopping = port->stopInTransactionOrThrow(ownership, kStopBeforeChangeAction, reason);
    co_await std::move(stopping);
}

QCoro::Task<void> stopBralixPreview(BralixNotifier* bralix, QString ip,
                                    MainCameraLifecycleOwnership ownership) {
    // The camera's own stream stops; the preview follows through the Bralix state.
    try {
        QCoro::Task<BralixStreamStatus> stopping = bralix->stopStreamingSessionInTransaction(ownership, ip);
        co_await std::move(stopping);
    } catch (const BralixException& e) {
        devLogWarning(QStringLiteral("Failed to stop Bralix preview before camera selection change"),
                      kSelectionHandoffTag,
                      LogData{{QStringLiteral("ip"), ip}, {QStringLiteral("error"), e.message()}});
        // Thrown on after logging, so the selection does not change as if the stream had stopped.
        // Exceptions of other types pass through without this log entry.
        throw;
    }
}

}  // namespace

// Without a camera type, or without the path or IP that belongs to it, the task completes having
// stopped nothing. The reason is used for a local camera only.
QCoro::Task<void> PreviewMainCameraSelectionHandoff::stopActivePreviewBeforeSelectionChange(
    std::optional<CameraType> cameraType, std::optional<QString> bralixIp,
    std::optional<QString> localDevicePath, MainCameraLifecycleOwnership ownership,
    LocalCameraStreamStopReason reason) {
    if (cameraType == CameraType::local) {
        // Asking exists first avoids reading the notifier merely to stop it: one that has not been
        // created has no stream to end.
        if (!localDevicePath || !container_.exists(cameraPreviewNotifierProvider)) co_return;
        QCoro::Task<void> stopping = stopLocalPreview(&container_.read(cameraPreviewNotifierProvider),
                                                      &container_.read(mainPreviewCommandPortProvider),
                                                      *localDevicePath, ownership, reason);
        co_await std::move(stopping);
    } else if (cameraType == CameraType::bralix) {
        if (!bralixIp) co_return;
        QCoro::Task<void> stopping =
            stopBralixPreview(&container_.read(bralixProvider), *bralixIp, ownership);
        co_await std::move(stopping);
    }
}

std::shared_ptr<MainCameraSelectionHandoff> createMainCameraSelectionHandoff(ProviderContainer& container) {
    return std::make_shared<PreviewMainCameraSelectionHandoff>(container);
}

}  // namespace zv
