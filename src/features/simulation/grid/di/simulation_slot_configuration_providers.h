/*
 * Wires the path by which a camera and its configuration reach a slot. Assignment and
 * configuration update are joined in the single-slot configuration; the batch configuration builds
 * on that, both directly and through a variant that also holds the local stop and the stream-all
 * use case. The two use cases for matching cameras sit on top, each pairing the batch
 * configuration with its own planner. Clearing stands apart from this chain but shares the session
 * store and the release collaborators with assignment. The stores, format resolver and stream use
 * cases come from the grid's main provider header, which therefore must not include this one.
 */
#pragma once

#include <memory>

#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "features/bralix/di/bralix_session_usecase_providers.h"
#include "features/local_camera/di/quorbel_device_datasource_provider.h"
#include "features/local_camera/di/repository_providers.h"
#include "features/local_camera/di/streaming_providers.h"
#include "features/local_camera/presentation/providers/quorbel_device_scan_provider.h"
#include "features/os_profile/di/profile_providers.h"
#include "features/simulation/grid/di/simulation_grid_providers.h"
#include "features/simulation/grid/domain/services/simulation_slot_config_resolver.h"
#include "features/simulation/grid/domain/services/simulation_slot_restart_policy.h"
#include "features/simulation/grid/domain/services/simulation_slot_snapshot_service.h"
#include "features/simulation/grid/domain/usecases/add_matching_local_cameras_to_empty_slots_usecase.h"
#include "features/simulation/grid/domain/usecases/assign_camera_to_slot_usecase.h"
#include "features/simulation/grid/domain/usecases/clear_simulation_slot_usecase.h"
#include "features/simulation/grid/domain/usecases/configure_simulation_slot_usecase.h"
#include "features/simulation/grid/domain/usecases/configure_simulation_targets_usecase.h"
#include "features/simulation/grid/domain/usecases/configure_simulation_targets_with_local_restart_usecase.h"
#include "features/simulation/grid/domain/usecases/update_matching_local_camera_configurations_usecase.h"
#include "features/simulation/grid/domain/usecases/update_simulation_slot_config_usecase.h"
#include "features/video_texture/di/video_texture_providers.h"

namespace zv {

// Putting cameras into slots, configuring them and emptying them; each made on first read and kept
// for the run.

inline const Provider<SimulationSlotConfigResolver> simulationSlotConfigResolverProvider{
    [](ProviderContainer& c) {
        // The activation repository is the same one the stream start reads, so resolving a
        // configuration and starting a stream consult one object.
        return std::make_unique<SimulationSlotConfigResolver>(c.read(profileRepositoryProvider),
                                                              c.read(profileActivationRepositoryProvider));
    },
    "simulationSlotConfigResolverProvider"};

// Shares the config resolver, format resolver and session store with the assignment below, so a
// slot's configuration is worked out with the same objects whether its camera is new or stays.
inline const Provider<UpdateSimulationSlotConfigUseCase> updateSimulationSlotConfigUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<UpdateSimulationSlotConfigUseCase>(
            c.read(eventBusProvider), c.read(simulationSlotConfigResolverProvider),
            c.read(simulationSlotFormatResolverProvider), c.read(simulationSlotSessionStoreImplProvider));
    },
    "updateSimulationSlotConfigUseCaseProvider"};

// What giving back a slot's session touches; read by the assignment and the clearing.
inline SimulationSlotSessionRelease::Collaborators simulationSlotSessionReleaseCollaborators(
    ProviderContainer& c) {
    // Matched to the collaborators by position and read left to right. The event bus and the
    // session store are not part of this list; both use cases that take it receive those two in
    // their own collaborators.
    return {c.read(localCameraSimulationRepositoryProvider),
            c.read(quorbelDeviceDatasourceProvider),
            c.read(videoTextureRegistryProvider),
            c.read(simulationSlotTextureHoldsProvider),
            c.read(localCameraStreamOrchestratorProvider),
            c.read(stopStreamingSessionUseCaseProvider)};
}

inline const Provider<AssignCameraToSlotUseCase> assignCameraToSlotUseCaseProvider{
    [](ProviderContainer& c) {
        // The scan notifier lives as long as the container, which outlives this use case.
        auto& discovery = c.read(quorbelDiscoveryStringListProvider);
        // The last argument is a function and not a copy of the scan: it calls state() each time
        // it is invoked, so a scan that finished after this use case was built is still seen. A
        // list copied here would stay as it was at the first read.
        return std::make_unique<AssignCameraToSlotUseCase>(
            AssignCameraToSlotUseCase::Collaborators{
                c.read(eventBusProvider), c.read(localCameraSimulationRepositoryProvider),
                c.read(selectBralixDeviceUseCaseProvider), c.read(simulationSlotConfigResolverProvider),
                c.read(simulationSlotFormatResolverProvider), c.read(simulationSlotSessionStoreImplProvider),
                simulationSlotSessionReleaseCollaborators(c)},
            [&discovery] { return discovery.state(); });
    },
    "assignCameraToSlotUseCaseProvider"};

// The one entry to assignment and update for the batches below, which read this provider and
// neither of its two parts.
inline const Provider<ConfigureSimulationSlotUseCase> configureSimulationSlotUseCaseProvider{
    [](ProviderContainer& c) {
        // The snapshot service comes from its own instance() and not from the container, so
        // replacing a provider does not replace it. The same holds for the restart policy further
        // down.
        return std::make_unique<ConfigureSimulationSlotUseCase>(
            c.read(assignCameraToSlotUseCaseProvider), c.read(updateSimulationSlotConfigUseCaseProvider),
            SimulationSlotSnapshotService::instance());
    },
    "configureSimulationSlotUseCaseProvider"};

inline const Provider<ClearSimulationSlotUseCase> clearSimulationSlotUseCaseProvider{
    [](ProviderContainer& c) {
        // The references matter: plain auto would ask for a copy, and clearing a copy would leave
        // the container's notifier as it was.
        auto& frames = c.read(simulationSoftwareRenderingFramesProvider);
        auto& rates = c.read(simulationSlotFpsProvider);
        // The two functions capture only the notifiers and not the container, so both notifiers
        // must outlive this use case. They take the slot index on each call: invoked with 3, they
        // clear slot 3 in the frames and in the rates.
        return std::make_unique<ClearSimulationSlotUseCase>(
            ClearSimulationSlotUseCase::Collaborators{c.read(eventBusProvider),
                                                      c.read(simulationSlotSessionStoreImplProvider),
                                                      simulationSlotSessionReleaseCollaborators(c)},
            [&frames](int slotIndex) { frames.clearSlot(slotIndex); },
            [&rates](int slotIndex) { rates.clearSlot(slotIndex); });
    },
    "clearSimulationSlotUseCaseProvider"};

// Holds the local stop and the stream-all use case next to the single-slot configuration. The
// order of the arguments says nothing about the order in which the three are run.
inline const Provider<ConfigureSimulationTargetsWithLocalRestartUseCase>
    configureSimulationTargetsWithLocalRestartUseCaseProvider{
        [](ProviderContainer& c) {
            return std::make_unique<ConfigureSimulationTargetsWithLocalRestartUseCase>(
                c.read(configureSimulationSlotUseCaseProvider),
                c.read(stopLocalSimulationSlotsUseCaseProvider),
                c.read(streamAllSimulationSlotsUseCaseProvider), SimulationSlotSnapshotService::instance());
        },
        "configureSimulationTargetsWithLocalRestartUseCaseProvider"};

inline const Provider<ConfigureSimulationTargetsUseCase> configureSimulationTargetsUseCaseProvider{
    [](ProviderContainer& c) {
        // The list is evaluated left to right, so the single-slot configuration exists before the
        // restart variant is read, and that variant gets the same instance. Both paths thus
        // configure slots through one object.
        return std::make_unique<ConfigureSimulationTargetsUseCase>(
            ConfigureSimulationTargetsUseCase::Collaborators{
                c.read(configureSimulationSlotUseCaseProvider),
                c.read(configureSimulationTargetsWithLocalRestartUseCaseProvider),
                c.read(streamAllSimulationSlotsUseCaseProvider),
                c.read(simulationSlotConfigPreferenceStoreProvider), SimulationSlotRestartPolicy::instance(),
                SimulationSlotSnapshotService::instance()});
    },
    "configureSimulationTargetsUseCaseProvider"};

// Constructed without arguments: no store or repository is handed to the planner, in contrast to
// the use case that applies its plan. The planner for configuration updates is made the same way.
inline const Provider<PlanMatchingLocalCameraSlotAssignmentsUseCase>
    planMatchingLocalCameraSlotAssignmentsUseCaseProvider{
        [](ProviderContainer&) { return std::make_unique<PlanMatchingLocalCameraSlotAssignmentsUseCase>(); },
        "planMatchingLocalCameraSlotAssignmentsUseCaseProvider"};

inline const Provider<PlanMatchingLocalCameraSlotConfigUpdatesUseCase>
    planMatchingLocalCameraSlotConfigUpdatesUseCaseProvider{
        [](ProviderContainer&) {
            return std::make_unique<PlanMatchingLocalCameraSlotConfigUpdatesUseCase>();
        },
        "planMatchingLocalCameraSlotConfigUpdatesUseCaseProvider"};

inline const Provider<AddMatchingLocalCamerasToEmptySlotsUseCase>
    addMatchingLocalCamerasToEmptySlotsUseCaseProvider{
        [](ProviderContainer& c) {
            // Planner and batch configuration are separate arguments, so a change to how slots are
            // configured leaves the planning alone.
            return std::make_unique<AddMatchingLocalCamerasToEmptySlotsUseCase>(
                c.read(configureSimulationTargetsUseCaseProvider),
                c.read(planMatchingLocalCameraSlotAssignmentsUseCaseProvider));
        },
        "addMatchingLocalCamerasToEmptySlotsUseCaseProvider"};

inline const Provider<UpdateMatchingLocalCameraConfigurationsUseCase>
    updateMatchingLocalCameraConfigurationsUseCaseProvider{
        [](ProviderContainer& c) {
            // Differs from the wiring for empty slots only in the planner; both go through the
            // same batch configuration.
            return std::make_unique<UpdateMatchingLocalCameraConfigurationsUseCase>(
                c.read(configureSimulationTargetsUseCaseProvider),
                c.read(planMatchingLocalCameraSlotConfigUpdatesUseCaseProvider));
        },
        "updateMatchingLocalCameraConfigurationsUseCaseProvider"};

}  // namespace zv
