#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace zv {

class ProviderContainer;

// The start-up flow of the camera selection dialogs and the switch of the start-up dialog.
class LocalCameraSelectionDialogService {
public:
    static constexpr int kPreferenceWaitMs = 500;

    // Unless the user chose not to see it, refreshes discovery and shows the selection dialog, or
    // the no-camera dialog when nothing is found. Never fails; failures are logged.
    static QCoro::Task<void> showAtStartupIfNeeded(QWidget* context, ProviderContainer* ref,
                                                   int preferenceWaitMs = kPreferenceWaitMs);
    static QCoro::Task<void> enableDialog(ProviderContainer* ref);
    static QCoro::Task<void> disableDialog(ProviderContainer* ref);

private:
    static QCoro::Task<void> showCameraSelectionFlow(QPointer<QWidget> context, ProviderContainer* ref);
    static QCoro::Task<void> showMainCameraSelectionDialog(QPointer<QWidget> context, ProviderContainer* ref);
};

}  // namespace zv
