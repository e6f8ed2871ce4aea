#pragma once

#include <optional>
#include <variant>

#include <QString>

#include "features/simulation/grid/presentation/providers/simulation_async_value.h"
#include "features/simulation/grid/presentation/state/simulation_slot_editor_state.h"
#include "features/simulation/grid/presentation/view_models/simulation_slot_editor_option_lists.h"

namespace zv {

// The texts of the camera assignment dialog; slot numbers count from 1.
struct AvailableCamerasDialogTexts {
    // "Add Camera to Slot 3", "Edit Configuration for Slot 3"
    static QString title(SimulationSlotCameraDialogMode mode, int slotIndex);
    // "This will replace the current camera in Slot 3."
    static QString replacementWarning(int slotIndex);
    // "Add 3 unassigned matching cameras to available slots." /
    // "Update the configuration for 1 matching camera in other slots."
    static QString matchingDescription(SimulationSlotCameraDialogMode mode, int affectedCount);
    // "Add matching cameras to other empty slots" / "Apply this configuration to matching cameras in other
    // slots"
    static QString matchingTitle(SimulationSlotCameraDialogMode mode);
    static QString matchingTooltip();
    // "Checking OSP Profile...", "Please save OSP Profile first" or none.
    static std::optional<QString> ospStatus(const SimulationSlotEditorState& editor);
    // "Save Changes" / "Add Camera"
    static QString confirmLabel(SimulationSlotCameraDialogMode mode);
};

// What the dialog hands to the grid once it closes.
struct AvailableCamerasSubmission {
    enum class Action { configureSlot, addMatching, updateMatching };

    Action action = Action::configureSlot;
    SimulationCamera camera{};
    SimulationConfigType configType = SimulationConfigType::defaultConfig;
    std::optional<int> localDeviceIndex{};
    std::optional<int> profileIndex{};
    int slotIndex = 0;
};

// The chosen camera's item, or the error line the dialog shows instead: a camera that is chosen and
// free, an on-sensor profile that is known to be enabled, a host profile that the loaded list holds
// and can apply.
std::variant<SimulationCameraDropdownItemViewModel, QString> validateAvailableCamerasSelection(
    const SimulationSlotEditorState& editor, const SimulationCameraDropdownViewModel& cameras,
    const std::optional<SimulationAsyncValue<SimulationProfileDropdownViewModel>>& profiles);

}  // namespace zv
