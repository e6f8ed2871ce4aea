#pragma once

#include <optional>

#include <QHash>
#include <QString>

#include "features/simulation/grid/domain/entities/simulation_slot_enums.h"

namespace zv {

// The configuration last chosen for a camera name.
struct SimulationSlotConfigPreference {
    SimulationConfigType configType = SimulationConfigType::defaultConfig;
    // Only for a host profile.
    std::optional<int> profileIndex{};

    friend bool operator==(const SimulationSlotConfigPreference&,
                           const SimulationSlotConfigPreference&) = default;
};

// Configurations by camera name, for the run only: cameras reporting one name share an entry.
class SimulationSlotConfigPreferenceStore {
public:
    void set(const QString& cameraName, SimulationSlotConfigPreference preference) {
        entries_.insert(cameraName, preference);
    }
    std::optional<SimulationSlotConfigPreference> get(const QString& cameraName) const {
        const auto it = entries_.constFind(cameraName);
        if (it == entries_.cend()) return std::nullopt;
        return *it;
    }

private:
    QHash<QString, SimulationSlotConfigPreference> entries_;
};

}  // namespace zv
