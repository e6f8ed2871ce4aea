#pragma once

#include <memory>
#include <variant>

#include <QString>

#include "core/di/auto_dispose_family.h"
#include "core/state/state_notifier.h"
#include "features/camera_preview/presentation/providers/camera_bootdata_dialog_notifier.h"

namespace zv {

// What the bootdata dialog shows: the error message when there is one, else the bootdata text.
struct CameraBootdataDialogViewModel {
    bool isLoading = true;
    bool hasError = false;
    QString displayText;

    bool hasDisplayText() const { return !displayText.trimmed().isEmpty(); }
    static CameraBootdataDialogViewModel from(const CameraBootdataDialogState& state);

    friend bool operator==(const CameraBootdataDialogViewModel&,
                           const CameraBootdataDialogViewModel&) = default;
};

// Follows the dialog state; holding it keeps that state's notifier alive.
class CameraBootdataDialogViewModelNotifier : public StateNotifier<CameraBootdataDialogViewModel> {
public:
    explicit CameraBootdataDialogViewModelNotifier(std::shared_ptr<CameraBootdataDialogNotifier> dialog);

    CameraBootdataDialogNotifier& dialog() const { return *dialog_; }

private:
    // shared: the dialog notifier's auto-dispose handle
    std::shared_ptr<CameraBootdataDialogNotifier> dialog_;
};

extern const AutoDisposeFamily<CameraBootdataDialogViewModelNotifier, std::monostate>
    cameraBootdataDialogViewModelProvider;

}  // namespace zv
