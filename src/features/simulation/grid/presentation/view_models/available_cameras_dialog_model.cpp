/*
 * Produces the wording of the camera assignment dialog and decides whether its current selection
 * may be submitted. The texts depend only on the dialog mode, a zero-based slot index, a count or
 * the editor state, so they can be computed at any time. Validation goes from the camera to the
 * configuration and stops at the first problem, so the user sees one error line at a time; success
 * yields the chosen item itself.
 */
#include "features/simulation/grid/presentation/view_models/available_cameras_dialog_model.h"

#include "features/simulation/grid/domain/usecases/configure_simulation_slot_usecase.h"

namespace zv {

QString AvailableCamerasDialogTexts::title(SimulationSlotCameraDialogMode mode, int slotIndex) {
    const QString n = QString::number(slotIndex + 1);
    return mode == SimulationSlotCameraDialogMode::add ? QStringLiteral("Add Camera to Slot ") + n
                                                       : QStringLiteral("Edit Configuration for Slot ") + n;
}

QString AvailableCamerasDialogTexts::replacementWarning(int slotIndex) {
    return QStringLiteral("This will replace the current camera in Slot ") + QString::number(slotIndex + 1) +
           QStringLiteral(".");
}

QString AvailableCamerasDialogTexts::matchingDescription(SimulationSlotCameraDialogMode mode,
                                                         int affectedCount) {
    const QString k = QString::number(affectedCount);
    // Only exactly one is singular, so a count of 0 reads "0 unassigned matching cameras".
    const QString word = affectedCount == 1 ? QStringLiteral("camera") : QStringLiteral("cameras");
    if (mode == SimulationSlotCameraDialogMode::add) {
        return QStringLiteral("Add ") + k + QStringLiteral(" unassigned matching ") + word +
               QStringLiteral(" to available slots.");
    }
    return QStringLiteral("Update the configuration for ") + k + QStringLiteral(" matching ") + word +
           QStringLiteral(" in other slots.");
}

QString AvailableCamerasDialogTexts::matchingTitle(SimulationSlotCameraDialogMode mode) {
    return mode == SimulationSlotCameraDialogMode::add
               ? QStringLiteral("Add matching cameras to other empty slots")
               : QStringLiteral("Apply this configuration to matching cameras in other slots");
}

QString AvailableCamerasDialogTexts::matchingTooltip() {
    return QStringLiteral(
        "Matching is based on the camera model in the device name, ignoring the trailing UID.\n\n"
        "HZA-AR0144-C-52716 matches HZA-AR0144-C-8047D, but not HZA-AR0144-M-52716.");
}

std::optional<QString> AvailableCamerasDialogTexts::ospStatus(const SimulationSlotEditorState& editor) {
    // A running check comes first, so an earlier result does not show while a new one is awaited.
    if (editor.isCheckingOspProfile) return QStringLiteral("Checking OSP Profile...");
    // Only an explicit false shows this line, whereas validateAvailableCamerasSelection demands an
    // explicit true. A state that is neither would show nothing here but still block the
    // submission.
    if (editor.supportsProfileConfig && editor.isOspProfileConfigAvailable == false) {
        return QStringLiteral("Please save OSP Profile first");
    }
    return std::nullopt;
}

QString AvailableCamerasDialogTexts::confirmLabel(SimulationSlotCameraDialogMode mode) {
    return mode == SimulationSlotCameraDialogMode::edit ? QStringLiteral("Save Changes")
                                                        : QStringLiteral("Add Camera");
}

std::variant<SimulationCameraDropdownItemViewModel, QString> validateAvailableCamerasSelection(
    const SimulationSlotEditorState& editor, const SimulationCameraDropdownViewModel& cameras,
    const std::optional<SimulationAsyncValue<SimulationProfileDropdownViewModel>>& profiles) {
    const std::optional<int> index = editor.selectedCameraIndex;
    // The range tests must precede at(), which requires a valid index. The index is kept in the
    // editor apart from the list, so it may point past a list that has shrunk, or at a camera that
    // another slot has taken since it was chosen.
    if (!index || *index < 0 || *index >= cameras.items.size() || cameras.items.at(*index).isInUse) {
        return QStringLiteral("Please select a camera");
    }
    const CrossFeatureCameraOption& option = cameras.items.at(*index).option;
    // A refusal based on the camera's name and type ends validation before any configuration is
    // looked at, and its text becomes the error line unchanged.
    if (auto refusal = simulationSlotCameraRefusal(option.name, option.cameraType)) return *refusal;
    switch (editor.selectedConfigType) {
        case SimulationConfigType::ospProfile:
            if (!editor.supportsProfileConfig || editor.isOspProfileConfigAvailable != true) {
                // Both cases block; the text only tells the user whether to wait or to save a
                // profile first.
                return editor.isCheckingOspProfile ? QStringLiteral("Checking OSP Profile, please wait.")
                                                   : QStringLiteral("Please save OSP Profile first");
            }
            break;
        case SimulationConfigType::profile: {
            const std::optional<int> profile = editor.selectedProfileIndex;
            // The missing choice is reported before the state of the list, so without an index the
            // user is asked to select even if no list is there.
            if (!profile) return QStringLiteral("Please select a profile");
            if (!profiles || !profiles->hasValue()) return QStringLiteral("Failed to load profiles");
            const auto& list = profiles->value();
            // Disabled entries stay in the list at their own index, so an index in range is not
            // enough.
            if (*profile < 0 || *profile >= list.items.size() || list.items.at(*profile).isDisabled) {
                return QStringLiteral("Please select a profile");
            }
            break;
        }
        // The default configuration needs nothing beyond the camera.
        case SimulationConfigType::defaultConfig:
            break;
    }
    // The item is copied into the result, so it stays valid when the dropdown's list is rebuilt.
    return cameras.items.at(*index);
}

}  // namespace zv
