/*
 * Offers the main preview's start and stop as commands for other features, each forwarded to the
 * preview notifier. The plain methods return the result for the caller to inspect, while the
 * OrThrow methods pass it through awaitSucceeded, which turns anything but success into a
 * StateError. The InTransaction methods hand over a lifecycle ownership that the caller already
 * holds.
 */
#include "features/camera_preview/presentation/providers/main_preview_command_port.h"

#include <utility>

#include <qcoro/qcorotask.h>

#include "core/errors/app_errors.h"
#include "features/camera_preview/di/camera_preview_providers.h"
#include "features/camera_preview/presentation/providers/camera_preview_notifier.h"
#include "features/main_camera/domain/services/main_camera_lifecycle_guard.h"

namespace zv {

namespace {

// Takes the task and the text by value, so the coroutine frame owns both across the await; a
// reference to a caller's temporary would dangle.
QCoro::Task<void> awaitSucceeded(QCoro::Task<PreviewCommandResult> command, QString action) {
    const PreviewCommandResult result = co_await std::move(command);
    requirePreviewCommandSucceeded(result, action);
}

}  // namespace

// An ignored command counts as an error too, since the caller relies on the preview having really
// stopped or started. The action opens the message: "X" with the reason "busy" gives "X was not
// completed: busy".
void requirePreviewCommandSucceeded(const PreviewCommandResult& result, const QString& action) {
    if (const auto* failed = std::get_if<PreviewCommandFailed>(&result)) {
        throw StateError(action + QStringLiteral(" failed: ") + failed->message);
    }
    if (const auto* ignored = std::get_if<PreviewCommandIgnored>(&result)) {
        throw StateError(action + QStringLiteral(" was not completed: ") + ignored->reason);
    }
}

QCoro::Task<PreviewCommandResult> MainPreviewCommandPort::start(bool allowWhileLoading) {
    return preview_->startStreaming(allowWhileLoading);
}

QCoro::Task<PreviewCommandResult> MainPreviewCommandPort::stop(bool keepLoading,
                                                               LocalCameraStreamStopReason reason) {
    return preview_->stopStreaming(keepLoading, reason);
}

QCoro::Task<void> MainPreviewCommandPort::startOrThrow() {
    return awaitSucceeded(start(true), QStringLiteral("restart preview after profile format change"));
}

QCoro::Task<void> MainPreviewCommandPort::stopOrThrow() {
    return awaitSucceeded(stop(true, LocalCameraStreamStopReason::formatChanged),
                          QStringLiteral("stop preview for profile format change"));
}

QCoro::Task<PreviewCommandResult> MainPreviewCommandPort::startInTransaction(
    MainCameraLifecycleOwnership ownership) {
    // The ownership is moved on, so the caller's object is used up by the call. The true is
    // allowWhileLoading.
    return preview_->startStreamingInTransaction(std::move(ownership), true);
}

QCoro::Task<void> MainPreviewCommandPort::startInTransactionOrThrow(MainCameraLifecycleOwnership ownership,
                                                                    QString action) {
    return awaitSucceeded(startInTransaction(std::move(ownership)), std::move(action));
}

QCoro::Task<PreviewCommandResult> MainPreviewCommandPort::stopInTransaction(
    MainCameraLifecycleOwnership ownership, bool keepLoading, LocalCameraStreamStopReason reason) {
    // The preview takes the reason before keepLoading, the reverse of this method's order.
    return preview_->stopStreamingInTransaction(std::move(ownership), reason, keepLoading);
}

QCoro::Task<void> MainPreviewCommandPort::stopInTransactionOrThrow(MainCameraLifecycleOwnership ownership,
                                                                   QString action,
                                                                   LocalCameraStreamStopReason reason,
                                                                   bool keepLoading) {
    return awaitSucceeded(stopInTransaction(std::move(ownership), keepLoading, reason), std::move(action));
}

// shared: the firmware update's stop and the profiles' format changes take shares of it
const Provider<MainPreviewCommandPort> mainPreviewCommandPortProvider{
    [](ProviderContainer& c) {
        // The port only points to the preview notifier, so holding a share of the port does not
        // keep the preview alive.
        return std::make_shared<MainPreviewCommandPort>(&c.read(cameraPreviewNotifierProvider));
    },
    "mainPreviewCommandPortProvider"};

}  // namespace zv
