/*
 * Runs the start-up flow as coroutines: wait for the stored choice, refresh discovery, then open
 * the selection dialog or the no-camera dialog. The window can go away at any suspension, so it is
 * tracked by a QPointer and checked again before a dialog opens, while the container has to last
 * until the flow ends. Exceptions from the inner steps rise to showAtStartupIfNeeded, which turns
 * them into a log entry.
 */
#include "features/main_camera/presentation/services/local_camera_selection_dialog_service.h"

#include <exception>
#include <optional>

#include <QPointer>

#include "core/async/owned_delay.h"
#include "core/di/provider_container.h"
#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/local_camera/presentation/providers/quorbel_device_scan_provider.h"
#include "features/main_camera/presentation/providers/local_camera_selection_dialog_notifier.h"
#include "features/main_camera/presentation/widgets/camera_selection_dialog.h"
#include "features/main_camera/presentation/widgets/no_camera_dialog.h"

namespace zv {

namespace {
const QString kSelectionServiceTag = QStringLiteral("CameraSelectionDialogService");
}

QCoro::Task<void> LocalCameraSelectionDialogService::showAtStartupIfNeeded(QWidget* context,
                                                                           ProviderContainer* ref,
                                                                           int preferenceWaitMs) {
    // Created before the first suspension, so it turns null if the widget is destroyed while the
    // flow waits.
    QPointer<QWidget> guard(context);
    std::optional<QString> failure;
    try {
        devLogInfo(QStringLiteral("Checking if local camera selection dialog should be shown"),
                   kSelectionServiceTag);
        // Lives for the whole run, as the container the flow is given.
        LocalCameraSelectionDialogNotifier& notifier = ref->read(localCameraSelectionDialogProvider);
        if (!notifier.state().isPreferenceInitialized) {
            // Waits once for the stored choice; after that an unread preference counts as "show".
            // A window closed meanwhile ends the wait and the flow.
            auto wait = delayWhileAlive(context, preferenceWaitMs);
            if (!co_await std::move(wait)) co_return;
        }
        // The state is read anew after the wait, because the stored choice may have arrived
        // meanwhile.
        if (notifier.state().dontShowAgain) {
            devLogInfo(QStringLiteral("Local camera selection dialog disabled by user preference"),
                       kSelectionServiceTag);
            co_return;
        }
        // Also covers the path that skipped the wait, where nothing has checked the window yet.
        if (!guard) co_return;
        auto flow = showCameraSelectionFlow(guard, ref);
        co_await std::move(flow);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (failure) {
        devLogError(QStringLiteral("Error showing local camera selection dialog at startup"),
                    kSelectionServiceTag, failure);
    }
}

QCoro::Task<void> LocalCameraSelectionDialogService::showCameraSelectionFlow(QPointer<QWidget> context,
                                                                             ProviderContainer* ref) {
    auto refreshing = ref->read(localCameraSelectionDialogProvider).refresh();
    co_await std::move(refreshing);
    // A reload still holds the last list: only a finished scan counts as a result.
    const QuorbelDeviceScanState scan = ref->read(quorbelDeviceScanProvider).state();
    // Tested before the error and the list, since neither is a verdict while a scan runs. The
    // selection dialog is opened rather than claiming that no camera exists.
    if (scan.isLoading) {
        if (!context) co_return;
        auto shown = showMainCameraSelectionDialog(context, ref);
        co_await std::move(shown);
        co_return;
    }
    // The user sees the same dialog as for an empty result, so the log is what tells the two
    // apart. It is written before the window check and is therefore kept even when the window is
    // gone.
    if (scan.hasError()) {
        devLogError(QStringLiteral("Local camera discovery failed for selection dialog"),
                    kSelectionServiceTag, scan.error);
        if (!context) co_return;
        auto shown = NoCameraDialog::show(ref, context);
        co_await std::move(shown);
        co_return;
    }
    if (!context) co_return;
    // A missing list and an empty one are treated alike.
    if (!scan.devices || scan.devices->isEmpty()) {
        auto shown = NoCameraDialog::show(ref, context);
        co_await std::move(shown);
        co_return;
    }
    auto shown = showMainCameraSelectionDialog(context, ref);
    co_await std::move(shown);
}

// Takes the QPointer by value, so the coroutine frame has its own tracker of the window.
QCoro::Task<void> LocalCameraSelectionDialogService::showMainCameraSelectionDialog(QPointer<QWidget> context,
                                                                                   ProviderContainer* ref) {
    if (!context) co_return;
    auto shown = CameraSelectionDialog::show(ref, context);
    co_await std::move(shown);
}

// The notifier stores the negative choice, so enabling passes false and disabling passes true.
// Exceptions are not caught here and reach whoever awaits the task.
QCoro::Task<void> LocalCameraSelectionDialogService::enableDialog(ProviderContainer* ref) {
    auto toggling = ref->read(localCameraSelectionDialogProvider).toggleDontShowAgain(false);
    co_await std::move(toggling);
}

QCoro::Task<void> LocalCameraSelectionDialogService::disableDialog(ProviderContainer* ref) {
    auto toggling = ref->read(localCameraSelectionDialogProvider).toggleDontShowAgain(true);
    co_await std::move(toggling);
}

}  // namespace zv
