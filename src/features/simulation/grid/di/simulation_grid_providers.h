#pragma once

#include <memory>

#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "features/bralix/di/bralix_repository_providers.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/simulation/grid/domain/services/simulation_slot_config_preference_store.h"
#include "features/simulation/grid/domain/services/simulation_slot_format_resolver.h"
#include "features/simulation/grid/domain/services/simulation_slot_session_store_impl.h"
#include "features/simulation/grid/domain/usecases/apply_simulation_slot_stream_format_usecase.h"

namespace zv {

// The grid's one session store for the run. Until the grid replaces the slot-less implementation
// behind simulationSlotSessionStoreProvider, the rest of the application does not see it.
inline const Provider<SimulationSlotSessionStoreImpl> simulationSlotSessionStoreImplProvider{
    [](ProviderContainer&) { return std::make_unique<SimulationSlotSessionStoreImpl>(); },
    "simulationSlotSessionStoreImplProvider"};

inline const Provider<SimulationSlotConfigPreferenceStore> simulationSlotConfigPreferenceStoreProvider{
    [](ProviderContainer&) { return std::make_unique<SimulationSlotConfigPreferenceStore>(); },
    "simulationSlotConfigPreferenceStoreProvider"};

inline const Provider<SimulationSlotFormatResolver> simulationSlotFormatResolverProvider{
    [](ProviderContainer&) { return std::make_unique<SimulationSlotFormatResolver>(); },
    "simulationSlotFormatResolverProvider"};

inline const Provider<ApplySimulationSlotStreamFormatUseCase> applySimulationSlotStreamFormatUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<ApplySimulationSlotStreamFormatUseCase>(
            c.read(eventBusProvider), c.read(simulationSlotSessionStoreImplProvider),
            c.read(simulationSlotFormatResolverProvider), c.read(quorbelDeviceDatasourceProvider),
            c.read(bralixRepositoryProvider));
    },
    "applySimulationSlotStreamFormatUseCaseProvider"};

}  // namespace zv
