/*
 * Redirects two providers to the simulation grid's own notifier and slot session store, so both
 * names reach the same instances.
 */
#include "app/workspace/simulation_composition.h"

#include "core/di/provider_container.h"
#include "features/simulation/di/simulation_providers.h"
#include "features/simulation/grid/di/simulation_grid_providers.h"
#include "features/simulation/grid/presentation/providers/simulation_grid_notifier.h"

namespace zv {

void composeSimulation(ProviderContainer& container) {
    // Borrowed: the grid's own providers own both for the run.
    container.overrideFactory<SimulationNotifier>(
        simulationNotifierProvider,
        [](ProviderContainer& c) -> SimulationNotifier& { return c.read(simulationGridNotifierProvider); });
    // The reference return type must be spelled out: a deduced one would drop the reference and
    // return by value.
    container.overrideFactory<SimulationSlotSessionStore>(
        simulationSlotSessionStoreProvider, [](ProviderContainer& c) -> SimulationSlotSessionStore& {
            return c.read(simulationSlotSessionStoreImplProvider);
        });
}

}  // namespace zv
