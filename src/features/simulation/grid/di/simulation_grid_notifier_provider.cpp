/*
 * Wires the simulation grid notifier to the rest of the application. The use cases are read from
 * the container and wrapped as plain functions in SimulationGridOperations, so the notifier calls
 * them without knowing the container. Two sources then feed it from outside: pictures shown in
 * slots, and the results of the device scan. Both links are made after construction, because they
 * need the finished notifier as their receiver.
 */
#include <utility>

#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "core/lifecycle/app_cleanup_registry.h"
#include "features/local_camera/presentation/providers/quorbel_device_scan_provider.h"
#include "features/main_camera/presentation/providers/cross_feature_camera_options_provider.h"
#include "features/simulation/grid/di/simulation_grid_providers.h"
#include "features/simulation/grid/di/simulation_slot_configuration_providers.h"
#include "features/simulation/grid/presentation/providers/simulation_grid_notifier.h"
#include "features/simulation/grid/presentation/providers/simulation_slot_pictures.h"

namespace zv {

namespace {

// Every collaborator is made by the container before the notifier and outlives it.
SimulationGridOperations gridOperations(ProviderContainer& c) {
    // These references are captured by the lambdas below and used long after this function
    // returns, so they must refer to the container's objects and not to local copies.
    auto& streamAll = c.read(streamAllSimulationSlotsUseCaseProvider);
    auto& stopAll = c.read(stopAllSimulationSlotsUseCaseProvider);
    auto& clear = c.read(clearSimulationSlotUseCaseProvider);
    auto& configure = c.read(configureSimulationSlotUseCaseProvider);
    auto& withLocalRestart = c.read(configureSimulationTargetsWithLocalRestartUseCaseProvider);
    auto& addMatching = c.read(addMatchingLocalCamerasToEmptySlotsUseCaseProvider);
    auto& updateMatching = c.read(updateMatchingLocalCameraConfigurationsUseCaseProvider);
    auto& updateConfig = c.read(updateSimulationSlotConfigUseCaseProvider);
    auto& frames = c.read(simulationSoftwareRenderingFramesProvider);
    auto& rates = c.read(simulationSlotFpsProvider);

    SimulationGridOperations ops;
    // Slot lists and other larger arguments arrive by value and are moved on, so each call hands
    // the use case its own data and shares nothing with the caller.
    ops.streamAll = [&streamAll](SimulationSlotList slotList, std::set<int> restartSlots) {
        return streamAll(std::move(slotList), std::move(restartSlots));
    };
    // Returns the use case's result unchanged, as the other wrappers do, so the notifier decides
    // what to do with it.
    ops.stopAll = [&stopAll](SimulationSlotList slotList) { return stopAll(std::move(slotList)); };
    ops.clearSlot = [&clear](int slotIndex, bool deviceDisconnected) {
        return clear(slotIndex, deviceDisconnected);
    };
    ops.configureSlot = [&configure](SimulationCamera camera, SimulationConfigType configType,
                                     std::optional<int> localDeviceIndex, std::optional<int> profileIndex,
                                     int slotIndex, SimulationSlotList slotList) {
        return configure(std::move(camera), configType, localDeviceIndex, profileIndex, slotIndex,
                         std::move(slotList));
    };
    ops.configureWithLocalRestart =
        [&withLocalRestart](SimulationConfigType configType, std::optional<int> profileIndex,
                            SimulationSlotList slotList, QList<SimulationSlotConfigurationTarget> targets) {
            return withLocalRestart(configType, profileIndex, std::move(slotList), std::move(targets));
        };
    ops.addMatchingLocalCameras =
        [&addMatching](QList<SimulationLocalCameraAssignmentOption> options, SimulationConfigType configType,
                       std::optional<int> profileIndex, SimulationSlotConfigurationTarget target,
                       SimulationSlotList slotList, SimulationSlotList visibleSlots) {
            return addMatching(std::move(options), configType, profileIndex, std::move(target),
                               std::move(slotList), std::move(visibleSlots));
        };
    ops.updateMatchingLocalCameras =
        [&updateMatching](SimulationConfigType configType, std::optional<int> profileIndex,
                          SimulationSlotConfigurationTarget target, SimulationSlotList slotList) {
            return updateMatching(configType, profileIndex, std::move(target), std::move(slotList));
        };
    ops.updateSlotConfig = [&updateConfig](SimulationConfigType configType, std::optional<int> profileIndex,
                                           std::shared_ptr<const SimulationSlotEntity> slot) {
        return updateConfig(configType, profileIndex, std::move(slot));
    };
    // Read when asked: the camera list brings Bralix discovery with it, which only the dialogs need.
    ops.localCameraOptions = [&c] {
        // The list is built anew on each call and reflects the camera options at that moment; a
        // caller that keeps it will not see later changes.
        QList<SimulationLocalCameraAssignmentOption> options;
        for (const auto& option : c.read(crossFeatureCameraOptionsProvider).state()) {
            // Network cameras are left out, and so are local ones without an identity, which is
            // what an assignment option is built on.
            if (option.cameraType != CameraType::local || !option.identity) continue;
            // A camera without a discovery index is entered with 0, the same value as one whose
            // index really is 0, so the identity is what tells them apart.
            options.append(SimulationLocalCameraAssignmentOption{option.identity, option.name,
                                                                 option.discoveryIndex.value_or(0)});
        }
        return options;
    };
    // The picture and the frame rate of a slot are kept in separate stores; both are cleared
    // together so that neither outlasts the other.
    ops.forgetSlotRuntime = [&frames, &rates](int slotIndex) {
        frames.clearSlot(slotIndex);
        rates.clearSlot(slotIndex);
    };
    return ops;
}

}  // namespace

// Creates the notifier with its collaborators and operations, then connects its two inputs before
// handing over ownership. Everything read here is resolved while the notifier is being made,
// except the camera options, which wait for the first request.
const Provider<SimulationGridNotifier> simulationGridNotifierProvider{
    [](ProviderContainer& c) {
        auto notifier = std::make_unique<SimulationGridNotifier>(
            SimulationGridNotifier::Collaborators{
                c.read(eventBusProvider), c.read(simulationSlotSessionStoreImplProvider),
                c.read(simulationSlotConfigPreferenceStoreProvider),
                SimulationSlotSnapshotService::instance(), SimulationSlotRestartPolicy::instance(),
                &c.read(appCleanupRegistryProvider)},
            gridOperations(c));
        // Taken before the unique_ptr is returned; moving the pointer out doesn't move the object,
        // so the address stays valid for the callbacks.
        auto* grid = notifier.get();
        // The grid is the receiver, so Qt drops this connection when either object is destroyed.
        QObject::connect(&c.read(simulationSlotPicturesProvider), &SimulationSlotPictures::pictureShown, grid,
                         &SimulationGridNotifier::pictureShown);
        // Listens only: scanning runs while the camera lists watch it.
        c.read(quorbelDeviceScanProvider)
            .listen(grid, [grid](const QuorbelDeviceScanState&, const QuorbelDeviceScanState& next) {
                // Only a finished scan with a device list is passed on. A scan that is still
                // loading or has failed says nothing about which cameras are present and must not
                // look like a disconnection, whereas a finished scan that found an empty list does
                // go through.
                if (next.isLoading || next.error || !next.devices) return;
                grid->handleDiscoveredDevicesChanged(*next.devices);
            });
        return notifier;
    },
    "simulationGridNotifierProvider"};

}  // namespace zv
