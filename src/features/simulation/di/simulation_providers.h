#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "features/simulation/domain/services/simulation_notifier.h"
#include "features/simulation/domain/services/simulation_slot_session_store.h"

namespace zv {

// Fails with a std::logic_error naming the provider.
[[noreturn]] void failSimulationGridNotComposed(const char* providerName);

// The grid sits above the features that use it: the application puts it behind these (tests put
// fakes). Read without that, they fail loudly instead of acting on a grid that is not there.
inline const Provider<SimulationNotifier> simulationNotifierProvider{
    [](ProviderContainer&) -> std::unique_ptr<SimulationNotifier> {
        failSimulationGridNotComposed("simulationNotifierProvider");
    },
    "simulationNotifierProvider"};

inline const Provider<SimulationSlotSessionStore> simulationSlotSessionStoreProvider{
    [](ProviderContainer&) -> std::unique_ptr<SimulationSlotSessionStore> {
        failSimulationGridNotComposed("simulationSlotSessionStoreProvider");
    },
    "simulationSlotSessionStoreProvider"};

}  // namespace zv
