#pragma once

#include <optional>

#include "features/os_profile/domain/entities/profile.h"
#include "features/simulation/grid/domain/entities/simulation_slot_enums.h"

namespace zv {

// How one slot's camera is configured.
struct SimulationSlotConfig {
    SimulationConfigType configType = SimulationConfigType::defaultConfig;
    // The chosen host profile, or the on-sensor profile as read when the slot was configured.
    std::optional<CompleteProfile> profile{};
    // The chosen profile's position in the camera's collection; only for a host profile.
    std::optional<int> profileIndex{};

    // The one shared default: no profile, no index.
    static const SimulationSlotConfig& defaultConfig();

    friend bool operator==(const SimulationSlotConfig&, const SimulationSlotConfig&) = default;
};

inline const SimulationSlotConfig& SimulationSlotConfig::defaultConfig() {
    static const SimulationSlotConfig kDefault{};
    return kDefault;
}

}  // namespace zv
