/*
 * Holds the recipes from which the container builds the grid's stores, format handling and stream
 * use cases. A recipe is a lambda that reads its dependencies from the container it is given, so
 * asking for the stop of all slots pulls in the single-slot stop, which pulls in the session
 * store, the texture holds and the stream orchestrator. Format changes, starts, stops and the
 * stream-all use case are all wired to the same session store provider. Within this header a
 * recipe names only what is declared above it, so the dependencies here form no cycle, and a new
 * entry has to keep that order to compile.
 */
#pragma once

#include <memory>

#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "features/bralix/di/bralix_repository_providers.h"
#include "features/bralix/di/bralix_session_usecase_providers.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/di/streaming_providers.h"
#include "features/os_profile/di/profile_providers.h"
#include "features/simulation/grid/data/services/simulation_local_stream_sink_factory.h"
#include "features/simulation/grid/domain/services/simulation_slot_config_preference_store.h"
#include "features/simulation/grid/domain/services/simulation_slot_format_resolver.h"
#include "features/simulation/grid/domain/services/simulation_slot_session_store_impl.h"
#include "features/simulation/grid/domain/services/simulation_slot_stream_callbacks.h"
#include "features/simulation/grid/domain/services/simulation_slot_texture_holds.h"
#include "features/simulation/grid/domain/usecases/apply_simulation_slot_stream_format_usecase.h"
#include "features/simulation/grid/domain/usecases/start_simulation_slot_stream_usecase.h"
#include "features/simulation/grid/domain/usecases/stop_all_simulation_slots_usecase.h"
#include "features/simulation/grid/domain/usecases/stop_simulation_slot_stream_usecase.h"
#include "features/simulation/grid/domain/usecases/stream_all_simulation_slots_usecase.h"
#include "features/simulation/grid/presentation/providers/simulation_slot_fps_notifier.h"
#include "features/simulation/grid/presentation/providers/simulation_software_rendering_frames_notifier.h"
#include "features/video_texture/di/video_texture_providers.h"

namespace zv {

// The grid's one session store for the run; the application also puts it behind
// simulationSlotSessionStoreProvider.
inline const Provider<SimulationSlotSessionStoreImpl> simulationSlotSessionStoreImplProvider{
    [](ProviderContainer&) { return std::make_unique<SimulationSlotSessionStoreImpl>(); },
    "simulationSlotSessionStoreImplProvider"};

// Nothing is read from the container, hence the unnamed parameter. Being inline, the variable is
// one object in the whole program however many sources include this header, so all readers name
// the same provider.
inline const Provider<SimulationSlotConfigPreferenceStore> simulationSlotConfigPreferenceStoreProvider{
    [](ProviderContainer&) { return std::make_unique<SimulationSlotConfigPreferenceStore>(); },
    "simulationSlotConfigPreferenceStoreProvider"};

// Slot assignment and configuration updates read this provider as well as the format use case
// below, so the three work with the same resolver.
inline const Provider<SimulationSlotFormatResolver> simulationSlotFormatResolverProvider{
    [](ProviderContainer&) { return std::make_unique<SimulationSlotFormatResolver>(); },
    "simulationSlotFormatResolverProvider"};

inline const Provider<ApplySimulationSlotStreamFormatUseCase> applySimulationSlotStreamFormatUseCaseProvider{
    [](ProviderContainer& c) {
        // These reads are plain function arguments, which the compiler may evaluate in any order,
        // so no factory reached from here may count on another one having run first.
        return std::make_unique<ApplySimulationSlotStreamFormatUseCase>(
            c.read(eventBusProvider), c.read(simulationSlotSessionStoreImplProvider),
            c.read(simulationSlotFormatResolverProvider), c.read(quorbelDeviceDatasourceProvider),
            c.read(bralixRepositoryProvider));
    },
    "applySimulationSlotStreamFormatUseCaseProvider"};

// The texture references the slots hold, for the run.
inline const Provider<SimulationSlotTextureHolds> simulationSlotTextureHoldsProvider{
    [](ProviderContainer&) { return std::make_unique<SimulationSlotTextureHolds>(); },
    "simulationSlotTextureHoldsProvider"};

// Reads the video frame output once: it is one object for the run, so the factory never needs
// building again.
inline const Provider<SimulationLocalStreamSinkFactory> simulationLocalStreamSinkFactoryProvider{
    [](ProviderContainer& c) {
        return std::make_unique<SimulationLocalStreamSinkFactory>(c.read(videoFrameOutputProvider));
    },
    "simulationLocalStreamSinkFactoryProvider"};

// The slot streams' frames and rates go to the grid's notifiers, which the container made first.
SimulationSlotStreamCallbacks simulationSlotStreamCallbacks(ProviderContainer& c);

// A start is given the session stop besides the session start, so it has the means to end a
// session itself.
inline const Provider<StartSimulationSlotStreamUseCase> startSimulationSlotStreamUseCaseProvider{
    [](ProviderContainer& c) {
        // The braced list is matched by position and evaluated left to right, from the event bus
        // to the session stop. The callbacks are a separate argument and may be made before or
        // after that list, so neither may depend on the other.
        return std::make_unique<StartSimulationSlotStreamUseCase>(
            StartSimulationSlotStreamUseCase::Collaborators{
                c.read(eventBusProvider), c.read(simulationSlotSessionStoreImplProvider),
                c.read(quorbelDeviceDatasourceProvider), c.read(videoTextureRegistryProvider),
                c.read(simulationSlotTextureHoldsProvider), c.read(localCameraStreamOrchestratorProvider),
                c.read(simulationLocalStreamSinkFactoryProvider), c.read(localCameraStreamPolicyProvider),
                c.read(profileActivationRepositoryProvider), c.read(startStreamingSessionUseCaseProvider),
                c.read(stopStreamingSessionUseCaseProvider)},
            simulationSlotStreamCallbacks(c));
    },
    "startSimulationSlotStreamUseCaseProvider"};

// Takes seven of the start's eleven collaborators; the sink factory, the stream policy, the
// profile activation and the session start are left out. Store, texture holds and orchestrator
// must stay the ones the start uses, or a stop would work on other state than the start did.
inline const Provider<StopSimulationSlotStreamUseCase> stopSimulationSlotStreamUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<StopSimulationSlotStreamUseCase>(
            StopSimulationSlotStreamUseCase::Collaborators{
                c.read(eventBusProvider), c.read(simulationSlotSessionStoreImplProvider),
                c.read(quorbelDeviceDatasourceProvider), c.read(videoTextureRegistryProvider),
                c.read(simulationSlotTextureHoldsProvider), c.read(localCameraStreamOrchestratorProvider),
                c.read(stopStreamingSessionUseCaseProvider)},
            simulationSlotStreamCallbacks(c));
    },
    "stopSimulationSlotStreamUseCaseProvider"};

inline const Provider<StopAllSimulationSlotsUseCase> stopAllSimulationSlotsUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<StopAllSimulationSlotsUseCase>(
            c.read(stopSimulationSlotStreamUseCaseProvider));
    },
    "stopAllSimulationSlotsUseCaseProvider"};

// Wired exactly like the stop of all slots; only the class differs. The batch configuration with a
// local restart reads this one.
inline const Provider<StopLocalSimulationSlotsUseCase> stopLocalSimulationSlotsUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<StopLocalSimulationSlotsUseCase>(
            c.read(stopSimulationSlotStreamUseCaseProvider));
    },
    "stopLocalSimulationSlotsUseCaseProvider"};

// Building this also builds the format, start and stop use cases if they are not there yet, and
// the store passed first is the one those three hold.
inline const Provider<StreamAllSimulationSlotsUseCase> streamAllSimulationSlotsUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<StreamAllSimulationSlotsUseCase>(
            c.read(simulationSlotSessionStoreImplProvider),
            c.read(applySimulationSlotStreamFormatUseCaseProvider),
            c.read(startSimulationSlotStreamUseCaseProvider),
            c.read(stopSimulationSlotStreamUseCaseProvider));
    },
    "streamAllSimulationSlotsUseCaseProvider"};

}  // namespace zv
