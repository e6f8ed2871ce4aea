/*
 * Answers questions about slot lists and builds changed lists without touching the one passed in.
 * Slots are shared immutable entities, so a changed list shares all the slots that stayed the
 * same, and turning a streaming slot ready makes a new entity. Null entries are tolerated by the
 * scans. Cameras are compared by id, so two separate records of one camera count as the same.
 */
#include "features/simulation/grid/domain/services/simulation_slot_snapshot_service.h"

#include <utility>

#include "features/simulation/grid/domain/utils/simulation_camera_identity.h"

namespace zv {

const SimulationSlotSnapshotService& SimulationSlotSnapshotService::instance() {
    static const SimulationSlotSnapshotService kService;
    return kService;
}

std::shared_ptr<const SimulationSlotEntity> SimulationSlotSnapshotService::slotAt(
    const SimulationSlotList& slotList, int index) const {
    // The upper bound is exclusive: in a list of four, index 3 is the last accepted, while 4 and
    // -1 both give null.
    if (index < 0 || index >= slotList.size()) return nullptr;
    return slotList.at(index);
}

SimulationSlotList SimulationSlotSnapshotService::replaceSlot(
    std::shared_ptr<const SimulationSlotEntity> slot, const SimulationSlotList& slotList) const {
    // QList shares its data until one side writes, so this copy is cheap; the assignment below
    // detaches it and the caller's list keeps its old slot.
    SimulationSlotList copy = slotList;
    if (!slot) return copy;
    // Read before the slot is moved into the list, after which the parameter is empty.
    const int index = slot->slotIndex();
    if (index < 0 || index >= copy.size()) return copy;
    copy[index] = std::move(slot);
    return copy;
}

std::shared_ptr<const SimulationSlotEntity> SimulationSlotSnapshotService::findConflictingSlot(
    const SimulationSlotList& slotList, const QString& cameraId, int slotIndex) const {
    for (const auto& slot : slotList) {
        // The slot being configured is left out, so giving it the camera it already holds is no
        // conflict.
        if (!slot || slot->slotIndex() == slotIndex || slot->isEmpty() || !slot->camera()) continue;
        if (simulationCameraId(*slot->camera()) == cameraId) return slot;
    }
    return nullptr;
}

bool SimulationSlotSnapshotService::hasAppliedConfiguration(const CameraIdentity& camera,
                                                            SimulationConfigType configType,
                                                            std::optional<int> profileIndex, int slotIndex,
                                                            const SimulationSlotList& slotList) const {
    const auto slot = slotAt(slotList, slotIndex);
    if (!slot || slot->config() == nullptr || !slot->camera()) return false;
    if (simulationCameraId(*slot->camera()) != simulationCameraId(camera)) return false;
    const SimulationSlotConfig& config = *slot->config();
    if (config.configType != configType) return false;
    // For a profile the indexes must agree, and two absent ones count as equal. For another type
    // the index is ignored: none stored and 2 asked for still counts as applied.
    return configType != SimulationConfigType::profile || config.profileIndex == profileIndex;
}

std::shared_ptr<const SimulationSlotEntity> SimulationSlotSnapshotService::normalizeRestartSlot(
    std::shared_ptr<const SimulationSlotEntity> slot) const {
    // The cast is null for a null slot as well, which is then returned as it came.
    if (const auto* streaming = dynamic_cast<const StreamingSimulationSlot*>(slot.get())) {
        return std::make_shared<const ReadySimulationSlot>(streaming->toReady());
    }
    return slot;
}

SimulationSlotList SimulationSlotSnapshotService::normalizeRestartSlots(
    const SimulationSlotList& slotList) const {
    SimulationSlotList out;
    out.reserve(slotList.size());
    // Null entries are carried over too, so positions in the result line up with those in the
    // input.
    for (const auto& slot : slotList) out.append(normalizeRestartSlot(slot));
    return out;
}

QSet<int> SimulationSlotSnapshotService::streamingLocalSlotIndexes(const SimulationSlotList& slotList) const {
    QSet<int> out;
    for (const auto& slot : slotList) {
        // The set holds each slot's own index, not its position in the list.
        if (slot && slot->isStreaming() && slot->camera() &&
            slot->camera()->cameraType() == CameraType::local) {
            out.insert(slot->slotIndex());
        }
    }
    return out;
}

}  // namespace zv
