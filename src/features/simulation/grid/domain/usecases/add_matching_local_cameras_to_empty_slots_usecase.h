#pragma once

#include <optional>

#include <QList>

#include <qcoro/qcorotask.h>

#include "features/simulation/grid/domain/entities/simulation_slot_configuration_target.h"

namespace zv {

class SimulationTargetsConfigurator;

// Plans the free local cameras of the selected camera's product into the empty candidate slots.
class PlanMatchingLocalCameraSlotAssignmentsUseCase {
public:
    QList<PlannedSimulationSlotAssignment> operator()(
        const SimulationSlotList& slotList, const QList<SimulationLocalCameraAssignmentOption>& options,
        const CameraIdentity& selectedCamera, const SimulationSlotList& candidateSlots) const;
};

// Configures the target, then puts every other free camera of its product into the empty visible
// slots with the same configuration.
class AddMatchingLocalCamerasToEmptySlotsUseCase {
public:
    // Borrowed: they live for the run.
    AddMatchingLocalCamerasToEmptySlotsUseCase(SimulationTargetsConfigurator& configurator,
                                               const PlanMatchingLocalCameraSlotAssignmentsUseCase& planner)
        : configurator_(configurator), planner_(planner) {}

    QCoro::Task<ConfigureSimulationTargetsResult> operator()(
        QList<SimulationLocalCameraAssignmentOption> options, SimulationConfigType configType,
        std::optional<int> profileIndex, SimulationSlotConfigurationTarget target,
        SimulationSlotList slotList, SimulationSlotList visibleSlots);

private:
    SimulationTargetsConfigurator& configurator_;
    const PlanMatchingLocalCameraSlotAssignmentsUseCase& planner_;
};

}  // namespace zv
