/*
 * Extends the configuration of one slot to the other slots whose local camera is of the same
 * product. The planner matches product names extracted from the camera names and returns slot and
 * camera pairs. The use case puts the chosen target first, appends the planned ones and passes
 * them to the configurator in a single call.
 */
#include "features/simulation/grid/domain/usecases/update_matching_local_camera_configurations_usecase.h"

#include <utility>

#include "features/local_camera/domain/services/camera_utils.h"
#include "features/simulation/grid/domain/usecases/configure_simulation_targets_usecase.h"

namespace zv {

QList<PlannedSimulationSlotConfigUpdate> PlanMatchingLocalCameraSlotConfigUpdatesUseCase::operator()(
    const SimulationSlotList& slotList, int targetSlotIndex, const CameraIdentity& selectedCamera) const {
    // For a camera that is not local the plan is empty, so only the chosen target gets configured.
    if (selectedCamera.cameraType() != CameraType::local) return {};
    const QString selectedId = simulationCameraId(selectedCamera);
    const QString product = CameraUtils::extractProductName(simulationCameraName(selectedCamera));
    QList<PlannedSimulationSlotConfigUpdate> plan;
    for (const auto& slot : slotList) {
        if (!slot || slot->slotIndex() == targetSlotIndex || slot->isEmpty() || !slot->camera()) continue;
        const CameraIdentity& camera = *slot->camera();
        // Another slot showing the selected camera itself is left out: with the same camera in
        // slots 1 and 3 and slot 1 as target, slot 3 is not planned.
        if (camera.cameraType() != CameraType::local || simulationCameraId(camera) == selectedId) continue;
        if (CameraUtils::extractProductName(simulationCameraName(camera)) == product) {
            plan.append({slot->slotIndex(), slot->camera()});
        }
    }
    return plan;
}

QCoro::Task<ConfigureSimulationTargetsResult> UpdateMatchingLocalCameraConfigurationsUseCase::operator()(
    SimulationConfigType configType, std::optional<int> profileIndex,
    SimulationSlotConfigurationTarget target, SimulationSlotList slotList) {
    QList<SimulationSlotConfigurationTarget> targets{target};
    // The target must have a camera, since it is dereferenced here.
    for (const auto& planned : planner_(slotList, target.slotIndex, *target.camera)) {
        targets.append({planned.slotIndex, planned.camera, std::nullopt});
    }
    auto configuring = configurator_(configType, profileIndex, slotList, targets);
    ConfigureSimulationTargetsResult result = co_await std::move(configuring);
    co_return result;
}

}  // namespace zv
