/*
 * Decides for one slot whether to update the configuration of the camera it already holds or to
 * assign another one. The checks run in a fixed order: slot range, boot loader, same camera,
 * conflict. An assignment marks its camera in assigning_ while it is awaited, which is how
 * overlapping calls learn of each other. The outcome is a list built from the one passed in, so
 * the caller has to carry the returned list forward.
 */
#include "features/simulation/grid/domain/usecases/configure_simulation_slot_usecase.h"

#include <utility>

#include "features/local_camera/domain/entities/local_camera_capabilities.h"
#include "features/simulation/grid/domain/services/simulation_slot_snapshot_service.h"
#include "features/simulation/grid/domain/usecases/assign_camera_to_slot_usecase.h"
#include "features/simulation/grid/domain/usecases/update_simulation_slot_config_usecase.h"
#include "features/simulation/grid/domain/utils/simulation_camera_identity.h"

namespace zv {

std::optional<QString> simulationSlotCameraRefusal(const QString& cameraName, CameraType cameraType) {
    if (cameraType != CameraType::local) return std::nullopt;
    // The boot loader state is derived from the camera's name; cameras of other types have already
    // returned without a refusal.
    if (!LocalCameraCapabilities::fromName(cameraName).isUnknownBoot) return std::nullopt;
    // Refused as the main camera selection refuses it: the way out is the repair, not a retry.
    return QStringLiteral(
               "%1 is in its boot loader and cannot stream: repair it with the Recondition Tool "
               "(Tools tab, Firmware Information).")
        .arg(cameraName);
}

bool operator==(const ConfigureSimulationSlotResult& a, const ConfigureSimulationSlotResult& b) {
    // Slots are compared by value, but a null on either side falls back to comparing pointers: two
    // nulls are equal, a null and a slot are not, and no null is dereferenced.
    const bool sameSlot = (a.slot == nullptr || b.slot == nullptr) ? a.slot == b.slot : *a.slot == *b.slot;
    return a.success == b.success && sameSimulationSlots(a.slotList, b.slotList) && sameSlot &&
           a.error == b.error;
}

std::optional<int> ConfigureSimulationSlotUseCase::slotAssigning(const QString& cameraId,
                                                                 int slotIndex) const {
    for (auto it = assigning_.cbegin(); it != assigning_.cend(); ++it) {
        // The slot's own mark is no conflict. With slot 0 marked for camera X, asking for X and
        // slot 1 answers 0, while asking for X and slot 0 answers none.
        if (it.key() != slotIndex && it.value() == cameraId) return it.key();
    }
    return std::nullopt;
}

QCoro::Task<ConfigureSimulationSlotResult> ConfigureSimulationSlotUseCase::operator()(
    SimulationCamera camera, SimulationConfigType configType, std::optional<int> localDeviceIndex,
    std::optional<int> profileIndex, int slotIndex, SimulationSlotList slotList) {
    const auto slot = snapshots_.slotAt(slotList, slotIndex);
    if (!slot) {
        co_return ConfigureSimulationSlotResult{
            false, slotList, nullptr, QStringLiteral("Simulation slot %1 is out of range.").arg(slotIndex)};
    }
    if (auto refusal = simulationSlotCameraRefusal(simulationCameraName(*camera), camera->cameraType())) {
        // Slots count from 0 in the code and from 1 in this text, so index 0 reads "Slot 1".
        co_return ConfigureSimulationSlotResult{false, slotList, nullptr,
                                                QStringLiteral("Slot %1: ").arg(slotIndex + 1) + *refusal};
    }
    const QString cameraId = simulationCameraId(*camera);
    if (!slot->isEmpty() && slot->camera() && simulationCameraId(*slot->camera()) == cameraId) {
        auto updating = update_(configType, profileIndex, slot);
        const std::shared_ptr<const ConfiguredSimulationSlot> updated = co_await std::move(updating);
        if (!updated) co_return ConfigureSimulationSlotResult{false, slotList, nullptr, std::nullopt};
        const SimulationSlotList next = snapshots_.replaceSlot(updated, slotList);
        // Success is read back from the new list, so a result can be unsuccessful and still carry
        // the changed list and slot.
        const bool applied =
            snapshots_.hasAppliedConfiguration(*camera, configType, profileIndex, slotIndex, next);
        co_return ConfigureSimulationSlotResult{applied, next, updated, std::nullopt};
    }

    std::optional<int> conflict;
    // The list shows the cameras already placed, and assigning_ those still on their way, so both
    // have to be asked.
    if (const auto holder = snapshots_.findConflictingSlot(slotList, cameraId, slotIndex)) {
        conflict = holder->slotIndex();
    } else {
        conflict = slotAssigning(cameraId, slotIndex);
    }
    if (conflict) {
        co_return ConfigureSimulationSlotResult{
            false, slotList, nullptr, QStringLiteral("Camera already in use by slot %1").arg(*conflict + 1)};
    }

    // An occupied slot counts as updated, which makes a failed assignment publish the slot as
    // cleared.
    const auto eventType = slot->isEmpty() ? SimulationSlotAssignmentEventType::assigned
                                           : SimulationSlotAssignmentEventType::updated;
    // Set before the await, since another call can run while this one is suspended and must find
    // the camera taken. insert replaces an earlier mark of the same slot.
    assigning_.insert(slotIndex, cameraId);
    auto assigning = assign_(camera, configType, eventType, localDeviceIndex, profileIndex, slotIndex);
    const std::shared_ptr<const ReadySimulationSlot> assigned = co_await std::move(assigning);
    // Only this assignment's mark: a later one for the same slot may have replaced it.
    if (assigning_.value(slotIndex) == cameraId) assigning_.remove(slotIndex);
    // The assignment has already published its failure as an event, so the error stays empty.
    if (!assigned) co_return ConfigureSimulationSlotResult{false, slotList, nullptr, std::nullopt};
    const SimulationSlotList next = snapshots_.replaceSlot(assigned, slotList);
    const bool applied =
        snapshots_.hasAppliedConfiguration(*camera, configType, profileIndex, slotIndex, next);
    co_return ConfigureSimulationSlotResult{applied, next, assigned, std::nullopt};
}

}  // namespace zv
