#pragma once

#include <optional>

#include <QList>

#include <qcoro/qcorotask.h>

#include "features/simulation/grid/domain/entities/simulation_slot_configuration_target.h"

namespace zv {

class SimulationTargetsConfigurator;

// Plans every other slot holding a local camera of the selected camera's product.
class PlanMatchingLocalCameraSlotConfigUpdatesUseCase {
public:
    QList<PlannedSimulationSlotConfigUpdate> operator()(const SimulationSlotList& slotList,
                                                        int targetSlotIndex,
                                                        const CameraIdentity& selectedCamera) const;
};

// Configures the target and every slot holding a camera of its product with one configuration.
class UpdateMatchingLocalCameraConfigurationsUseCase {
public:
    // Borrowed: they live for the run.
    UpdateMatchingLocalCameraConfigurationsUseCase(
        SimulationTargetsConfigurator& configurator,
        const PlanMatchingLocalCameraSlotConfigUpdatesUseCase& planner)
        : configurator_(configurator), planner_(planner) {}

    QCoro::Task<ConfigureSimulationTargetsResult> operator()(SimulationConfigType configType,
                                                             std::optional<int> profileIndex,
                                                             SimulationSlotConfigurationTarget target,
                                                             SimulationSlotList slotList);

private:
    SimulationTargetsConfigurator& configurator_;
    const PlanMatchingLocalCameraSlotConfigUpdatesUseCase& planner_;
};

}  // namespace zv
