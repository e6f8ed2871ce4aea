#pragma once

#include <optional>

#include <QList>

#include "features/simulation/grid/domain/entities/simulation_slot_configuration_target.h"
#include "features/simulation/grid/domain/entities/simulation_slot_entity.h"

namespace zv {

class SimulationSlotSnapshotService;

// Whether a slot's stream must restart after its configuration changes. Stateless.
class SimulationSlotRestartPolicy {
public:
    static const SimulationSlotRestartPolicy& instance();

    explicit SimulationSlotRestartPolicy(const SimulationSlotSnapshotService& snapshots)
        : snapshots_(snapshots) {}

    // None unless the slot streams and something changes; then a network camera restarts alone and
    // a local one restarts every local stream.
    SimulationSlotRestartStrategy resolveAfterConfigure(const CameraIdentity& camera,
                                                        SimulationConfigType configType,
                                                        std::optional<int> profileIndex,
                                                        const SimulationSlotEntity* slot) const;
    bool requiresSingleLocalRestart(SimulationConfigType configType, std::optional<int> profileIndex,
                                    const SimulationSlotList& slotList,
                                    const QList<SimulationSlotConfigurationTarget>& targets) const;

private:
    const SimulationSlotSnapshotService& snapshots_;
};

}  // namespace zv
