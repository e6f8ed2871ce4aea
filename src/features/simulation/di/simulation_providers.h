#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "features/simulation/data/services/slotless_simulation.h"

namespace zv {

// For the life of the application; tests override them with fakes. shared: the main preview tab
// handoff (camera_preview) still holds both by shared_ptr.
inline const Provider<SimulationNotifier> simulationNotifierProvider{
    [](ProviderContainer&) -> std::shared_ptr<SimulationNotifier> {
        return std::make_shared<SlotlessSimulationNotifier>();
    },
    "simulationNotifierProvider"};

inline const Provider<SimulationSlotSessionStore> simulationSlotSessionStoreProvider{
    [](ProviderContainer&) -> std::shared_ptr<SimulationSlotSessionStore> {
        return std::make_shared<SlotlessSimulationSlotSessionStore>();
    },
    "simulationSlotSessionStoreProvider"};

}  // namespace zv
