/*
 * Compares the configuration a slot is streaming with the one about to be applied and answers
 * which restart that takes. When the stream would change, the kind of camera now in the slot, not
 * the incoming one, picks the strategy. The check over several targets applies the single-slot
 * rule to each target's current slot and stops at the first that calls for the restart of all
 * local streams.
 */
#include "features/simulation/grid/domain/services/simulation_slot_restart_policy.h"

#include "features/simulation/grid/domain/services/simulation_slot_snapshot_service.h"

namespace zv {

const SimulationSlotRestartPolicy& SimulationSlotRestartPolicy::instance() {
    // Building the policy first builds the snapshot service it refers to, so the service is also
    // destroyed after it.
    static const SimulationSlotRestartPolicy kPolicy(SimulationSlotSnapshotService::instance());
    return kPolicy;
}

SimulationSlotRestartStrategy SimulationSlotRestartPolicy::resolveAfterConfigure(
    const CameraIdentity& camera, SimulationConfigType configType, std::optional<int> profileIndex,
    const SimulationSlotEntity* slot) const {
    if (slot == nullptr || !slot->isStreaming() || !slot->camera() || slot->config() == nullptr) {
        return SimulationSlotRestartStrategy::none;
    }
    const SimulationSlotConfig& config = *slot->config();
    const bool sameCamera = simulationCameraId(*slot->camera()) == simulationCameraId(camera);
    // The index counts only for a profile: going from profile 1 to profile 2 is a change, while
    // for another type differing indexes still match.
    const bool sameProfile =
        configType != SimulationConfigType::profile || config.profileIndex == profileIndex;
    if (sameCamera && config.configType == configType && sameProfile)
        return SimulationSlotRestartStrategy::none;
    return slot->camera()->cameraType() == CameraType::bralix
               ? SimulationSlotRestartStrategy::slotRestart
               : SimulationSlotRestartStrategy::globalLocalRestart;
}

bool SimulationSlotRestartPolicy::requiresSingleLocalRestart(
    SimulationConfigType configType, std::optional<int> profileIndex, const SimulationSlotList& slotList,
    const QList<SimulationSlotConfigurationTarget>& targets) const {
    for (const auto& target : targets) {
        const auto slot = snapshots_.slotAt(slotList, target.slotIndex);
        // A target outside the list or without a camera is passed over, so the others are still
        // checked.
        if (!slot || !target.camera) continue;
        if (resolveAfterConfigure(*target.camera, configType, profileIndex, slot.get()) ==
            SimulationSlotRestartStrategy::globalLocalRestart) {
            return true;
        }
    }
    return false;
}

}  // namespace zv
