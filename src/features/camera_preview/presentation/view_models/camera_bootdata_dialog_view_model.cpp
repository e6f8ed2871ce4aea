/*
 * Turns the bootdata dialog's state into what the dialog draws. The notifier computes a first view
 * model when built and a fresh one on each change of the dialog notifier, whose handle it holds.
 */
#include "features/camera_preview/presentation/view_models/camera_bootdata_dialog_view_model.h"

#include "core/di/provider_container.h"

namespace zv {

// An error message hides bootdata text that is also present; with neither, the display text is
// empty.
CameraBootdataDialogViewModel CameraBootdataDialogViewModel::from(const CameraBootdataDialogState& state) {
    return CameraBootdataDialogViewModel{
        .isLoading = state.isLoading,
        .hasError = state.errorMessage.has_value(),
        .displayText = state.errorMessage ? *state.errorMessage : state.bootdataText.value_or(QString())};
}

// The base reads the state before the handle is moved into the member, since bases are initialised
// before members.
CameraBootdataDialogViewModelNotifier::CameraBootdataDialogViewModelNotifier(
    std::shared_ptr<CameraBootdataDialogNotifier> dialog)
    : StateNotifier<CameraBootdataDialogViewModel>(CameraBootdataDialogViewModel::from(dialog->state())),
      dialog_(std::move(dialog)) {
    // Passing this as context ends the connection when the view model is destroyed.
    connect(dialog_.get(), &NotifierBase::changed, this,
            [this] { setState(CameraBootdataDialogViewModel::from(dialog_->state())); });
}

const AutoDisposeFamily<CameraBootdataDialogViewModelNotifier, std::monostate>
    cameraBootdataDialogViewModelProvider{[](ProviderContainer& c, const std::monostate& key) {
                                              return std::make_unique<CameraBootdataDialogViewModelNotifier>(
                                                  cameraBootdataDialogProvider.watch(c, key));
                                          },
                                          "cameraBootdataDialogViewModelProvider"};

}  // namespace zv
