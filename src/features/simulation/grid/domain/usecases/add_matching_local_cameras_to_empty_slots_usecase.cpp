/*
 * Fills empty slots with local cameras of the same product as a chosen one. The target is
 * configured first and the list that step returns feeds the planner, so planning sees the slots as
 * the first step left them. The planned assignments then go through the same configurator in a
 * single second call.
 */
#include "features/simulation/grid/domain/usecases/add_matching_local_cameras_to_empty_slots_usecase.h"

#include <utility>

#include <QSet>

#include "features/local_camera/domain/services/camera_utils.h"
#include "features/simulation/grid/domain/usecases/configure_simulation_targets_usecase.h"

namespace zv {

QList<PlannedSimulationSlotAssignment> PlanMatchingLocalCameraSlotAssignmentsUseCase::operator()(
    const SimulationSlotList& slotList, const QList<SimulationLocalCameraAssignmentOption>& options,
    const CameraIdentity& selectedCamera, const SimulationSlotList& candidateSlots) const {
    // A network camera gives an empty plan.
    if (selectedCamera.cameraType() != CameraType::local) return {};
    const QString selectedId = simulationCameraId(selectedCamera);
    QString name = simulationCameraName(selectedCamera);
    for (const auto& option : options) {
        // The option's name is preferred, so that both sides of the product comparison below come
        // from options. The camera's own name serves when no option carries its id.
        if (option.camera && simulationCameraId(*option.camera) == selectedId) {
            name = option.name;
            break;
        }
    }
    const QString product = CameraUtils::extractProductName(name);

    // Built from the whole list and not just the candidates, so a camera in a slot outside the
    // candidates is not planned a second time.
    QSet<QString> assigned;
    for (const auto& slot : slotList) {
        if (slot && !slot->isEmpty() && slot->camera()) assigned.insert(simulationCameraId(*slot->camera()));
    }
    QList<int> free;
    for (const auto& slot : candidateSlots) {
        if (slot && slot->isEmpty()) free.append(slot->slotIndex());
    }

    QList<PlannedSimulationSlotAssignment> plan;
    for (const auto& option : options) {
        if (!option.camera || assigned.contains(simulationCameraId(*option.camera))) continue;
        if (CameraUtils::extractProductName(option.name) != product) continue;
        // With slots 2 and 5 free and three matching cameras, the first camera gets slot 2 and the
        // second slot 5; at the third the plan's size 2 has reached the free count and the loop
        // ends.
        if (plan.size() >= free.size()) break;
        // Each entry uses up one free slot, so the plan's size is also the position of the next
        // free one.
        plan.append({free.at(plan.size()), option.camera, option.localDeviceIndex});
    }
    return plan;
}

QCoro::Task<ConfigureSimulationTargetsResult> AddMatchingLocalCamerasToEmptySlotsUseCase::operator()(
    QList<SimulationLocalCameraAssignmentOption> options, SimulationConfigType configType,
    std::optional<int> profileIndex, SimulationSlotConfigurationTarget target, SimulationSlotList slotList,
    SimulationSlotList visibleSlots) {
    const QList<SimulationSlotConfigurationTarget> first{target};
    auto configuring = configurator_(configType, profileIndex, slotList, first);
    ConfigureSimulationTargetsResult result = co_await std::move(configuring);
    // A failed first step is returned as it is, and no further slot is configured.
    if (!result.success) co_return result;

    QSet<int> visible;
    // The visible list dates from before the target was configured, so only its indexes are used;
    // the slots themselves come from the updated list below.
    for (const auto& slot : visibleSlots) {
        if (slot) visible.insert(slot->slotIndex());
    }
    SimulationSlotList candidates;
    for (const auto& slot : result.slotList) {
        if (slot && visible.contains(slot->slotIndex())) candidates.append(slot);
    }
    // The target's camera is dereferenced here, so a successful first step has to mean that the
    // target carried one.
    const QList<PlannedSimulationSlotAssignment> plan =
        planner_(result.slotList, options, *target.camera, candidates);
    if (plan.isEmpty()) co_return result;

    QList<SimulationSlotConfigurationTarget> targets;
    for (const auto& planned : plan)
        targets.append({planned.slotIndex, planned.camera, planned.localDeviceIndex});
    // Starts from the first step's list, so the target's new state is carried along. The caller
    // gets this second result, whether it succeeded or not.
    auto adding = configurator_(configType, profileIndex, result.slotList, targets);
    ConfigureSimulationTargetsResult added = co_await std::move(adding);
    co_return added;
}

}  // namespace zv
