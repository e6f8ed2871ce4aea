/*
 * Applies one configuration to several slot targets. Preferences are remembered first; then the
 * restart policy decides whether the whole batch goes to the local restart use case or is worked
 * through here, one target after another. In that loop the list returned for one target is the
 * input of the next. The first failure ends it, and the list returned then keeps the changes made
 * for earlier targets.
 */
#include "features/simulation/grid/domain/usecases/configure_simulation_targets_usecase.h"

#include <utility>

#include "features/simulation/grid/domain/services/simulation_slot_config_preference_store.h"
#include "features/simulation/grid/domain/services/simulation_slot_restart_policy.h"
#include "features/simulation/grid/domain/services/simulation_slot_snapshot_service.h"
#include "features/simulation/grid/domain/usecases/configure_simulation_slot_usecase.h"
#include "features/simulation/grid/domain/usecases/configure_simulation_targets_with_local_restart_usecase.h"
#include "features/simulation/grid/domain/usecases/stream_all_simulation_slots_usecase.h"

namespace zv {

void ConfigureSimulationTargetsUseCase::rememberPreferences(
    SimulationConfigType configType, std::optional<int> profileIndex,
    const QList<SimulationSlotConfigurationTarget>& targets) {
    for (const auto& target : targets) {
        // A target without a camera is passed over here; the loop in operator() answers it with an
        // error.
        if (!target.camera || target.camera->cameraType() != CameraType::local) continue;
        SimulationSlotConfigPreference preference;
        preference.configType = configType;
        // For other configuration types the index stays unset, so that one passed along by chance
        // is not remembered.
        if (configType == SimulationConfigType::profile) preference.profileIndex = profileIndex;
        // The key is the camera's name, so local cameras with the same name share one preference,
        // whatever their slot.
        c_.preferences.set(simulationCameraName(*target.camera), preference);
    }
}

QCoro::Task<ConfigureSimulationTargetsResult> ConfigureSimulationTargetsUseCase::operator()(
    SimulationConfigType configType, std::optional<int> profileIndex, SimulationSlotList slotList,
    QList<SimulationSlotConfigurationTarget> targets) {
    // Nothing to do counts as success; the list goes back unchanged and no preference is touched.
    if (targets.isEmpty()) co_return ConfigureSimulationTargetsResult{true, slotList, std::nullopt};
    rememberPreferences(configType, profileIndex, targets);

    if (c_.restartPolicy.requiresSingleLocalRestart(configType, profileIndex, slotList, targets)) {
        auto configuring = c_.withLocalRestart(configType, profileIndex, slotList, targets);
        const ConfigureSimulationTargetsWithLocalRestartResult result = co_await std::move(configuring);
        co_return ConfigureSimulationTargetsResult{result.success, result.slotList, result.error};
    }

    SimulationSlotList working = slotList;
    for (const auto& target : targets) {
        const auto slot = c_.snapshots.slotAt(working, target.slotIndex);
        if (!slot || !target.camera) {
            co_return ConfigureSimulationTargetsResult{
                false, working, QStringLiteral("Simulation slot %1 is out of range.").arg(target.slotIndex)};
        }
        // Resolved before configuring, so the policy is given the slot as it was before the
        // change.
        const SimulationSlotRestartStrategy restart =
            c_.restartPolicy.resolveAfterConfigure(*target.camera, configType, profileIndex, slot.get());
        auto configuring = c_.configureSlot(target.camera, configType, target.localDeviceIndex, profileIndex,
                                            target.slotIndex, working);
        const ConfigureSimulationSlotResult result = co_await std::move(configuring);
        if (!result.success) co_return ConfigureSimulationTargetsResult{false, result.slotList, result.error};
        working = result.slotList;
        // The streaming call is awaited before the next target is configured, and it receives the
        // list that already contains this target's change.
        if (restart == SimulationSlotRestartStrategy::slotRestart) {
            auto streaming = c_.streamAll(working);
            co_await std::move(streaming);
        }
    }
    co_return ConfigureSimulationTargetsResult{true, working, std::nullopt};
}

}  // namespace zv
