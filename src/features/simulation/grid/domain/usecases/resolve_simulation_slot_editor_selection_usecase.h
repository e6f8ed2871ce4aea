#pragma once

#include <optional>

#include <QString>

#include "features/simulation/grid/domain/entities/simulation_slot_editor_selection_result.h"

namespace zv {

class SimulationSlotConfigPreferenceStore;

// Turns the slot editor's pending camera choice and the camera's answer into the editor's selection,
// bringing back the configuration last used for a camera of that name.
class ResolveSimulationSlotEditorSelectionUseCase {
public:
    // Borrowed: the store lives for the run.
    explicit ResolveSimulationSlotEditorSelectionUseCase(
        const SimulationSlotConfigPreferenceStore& preferences)
        : preferences_(preferences) {}

    // A camera just picked: its capabilities are being checked, type default, no profile.
    SimulationSlotEditorSelectionResult createPendingCameraSelection(
        const QString& deviceName, const QString& cameraUniqueId, std::optional<int> localDeviceIndex) const;

    // The remembered configuration counts only while the selection is still being checked: once the
    // user chose a type, the memory no longer overrides it.
    SimulationSlotEditorSelectionResult applyResolvedCameraConfig(
        const SimulationSlotEditorSelectionResult& current, bool isOspProfileConfigAvailable,
        const QString& deviceName, bool supportsProfileConfig) const;

private:
    const SimulationSlotConfigPreferenceStore& preferences_;
};

}  // namespace zv
