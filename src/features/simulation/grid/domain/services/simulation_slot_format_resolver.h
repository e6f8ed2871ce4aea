#pragma once

#include "features/simulation/grid/domain/entities/simulation_slot_config.h"
#include "features/simulation/grid/domain/entities/simulation_slot_entity.h"
#include "features/simulation/grid/domain/entities/simulation_slot_session.h"

namespace zv {

// Selects, on a slot's camera record, the stream format its profile names. Stateless.
class SimulationSlotFormatResolver {
public:
    // A prepared local camera or a network camera record with the profile's format selected; the
    // camera unchanged for the default configuration, without a profile, or for another kind of
    // record. StateError when the camera offers no format of the profile.
    SimulationCamera resolveCamera(const SimulationCamera& camera, const SimulationSlotConfig& config,
                                   const SimulationSlotSession* session) const;

private:
    SimulationCamera resolveLocalCamera(const SimulationCamera& camera, const PreparedLocalCamera& local,
                                        const SimulationSlotConfig& config) const;
    SimulationCamera resolveBralixCamera(const SimulationCamera& camera, const BralixEntity& record,
                                         const SimulationSlotConfig& config,
                                         const SimulationSlotSession* session) const;
};

}  // namespace zv
