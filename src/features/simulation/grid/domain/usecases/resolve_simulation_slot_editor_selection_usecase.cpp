/*
 * Builds the selection in two steps that change no stored state: a pending one for a picked
 * camera, then a resolved one from the camera's answer. isCheckingOspProfile links them: the first
 * step sets it, the second reads the preference store only while it is set and then clears it.
 */
#include "features/simulation/grid/domain/usecases/resolve_simulation_slot_editor_selection_usecase.h"

#include "features/simulation/grid/domain/services/simulation_slot_config_preference_store.h"

namespace zv {

SimulationSlotEditorSelectionResult ResolveSimulationSlotEditorSelectionUseCase::createPendingCameraSelection(
    const QString& deviceName, const QString& cameraUniqueId, std::optional<int> localDeviceIndex) const {
    SimulationSlotEditorSelectionResult pending;
    pending.selectedCameraUniqueId = cameraUniqueId;
    pending.selectedCameraDeviceName = deviceName;
    pending.selectedLocalDeviceIndex = localDeviceIndex;
    pending.supportsProfileConfig = true;
    // Empty means not known yet, which is different from false, the answer that rules the type
    // out.
    pending.isOspProfileConfigAvailable = std::nullopt;
    pending.isCheckingOspProfile = true;
    pending.selectedConfigType = SimulationConfigType::defaultConfig;
    pending.selectedProfileIndex = std::nullopt;
    return pending;
}

SimulationSlotEditorSelectionResult ResolveSimulationSlotEditorSelectionUseCase::applyResolvedCameraConfig(
    const SimulationSlotEditorSelectionResult& current, bool isOspProfileConfigAvailable,
    const QString& deviceName, bool supportsProfileConfig) const {
    // Looked up by the name passed in now, not by the one the pending selection carries.
    const std::optional<SimulationSlotConfigPreference> preference =
        supportsProfileConfig && current.isCheckingOspProfile ? preferences_.get(deviceName) : std::nullopt;

    SimulationConfigType type = preference ? preference->configType : current.selectedConfigType;
    // A remembered ospProfile with availability false becomes defaultConfig; a remembered profile
    // with index 3 stays and keeps its 3 as long as profiles are supported.
    if (type != SimulationConfigType::defaultConfig &&
        (!supportsProfileConfig ||
         (type == SimulationConfigType::ospProfile && !isOspProfileConfigAvailable))) {
        type = SimulationConfigType::defaultConfig;
    }
    // Stays empty for every type but profile, so falling back to the default also drops an old
    // index.
    std::optional<int> profileIndex;
    if (type == SimulationConfigType::profile) {
        profileIndex = preference && preference->configType == SimulationConfigType::profile
                           ? preference->profileIndex
                           : current.selectedProfileIndex;
    }

    SimulationSlotEditorSelectionResult resolved = current;
    resolved.selectedCameraDeviceName = deviceName;
    resolved.supportsProfileConfig = supportsProfileConfig;
    resolved.isOspProfileConfigAvailable = isOspProfileConfigAvailable;
    resolved.isCheckingOspProfile = false;
    resolved.selectedConfigType = type;
    resolved.selectedProfileIndex = profileIndex;
    return resolved;
}

}  // namespace zv
