#pragma once

#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "features/simulation/grid/domain/entities/simulation_slot_config.h"
#include "features/simulation/grid/domain/entities/simulation_slot_entity.h"

namespace zv {

class ProfileActivationRepository;
class ProfileRepository;
class SimulationSlotSession;

// Turns a configuration choice into a slot's configuration, loading the chosen profile.
class SimulationSlotConfigResolver {
public:
    // Both borrowed: they live for the run.
    SimulationSlotConfigResolver(ProfileRepository& profiles, ProfileActivationRepository& activation)
        : profiles_(profiles), activation_(activation) {}

    // StateError when a host profile is missing, gone or incomplete; the repositories' failures
    // pass unchanged. An open local session lends its handle for the on-sensor profile read.
    QCoro::Task<SimulationSlotConfig> resolve(SimulationCamera camera, SimulationConfigType configType,
                                              std::optional<int> profileIndex,
                                              std::shared_ptr<const SimulationSlotSession> session);

private:
    QCoro::Task<CompleteProfile> loadSelectedProfile(QString key, std::optional<int> profileIndex);

    ProfileRepository& profiles_;
    ProfileActivationRepository& activation_;
};

}  // namespace zv
