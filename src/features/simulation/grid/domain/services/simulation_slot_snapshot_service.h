#pragma once

#include <memory>
#include <optional>

#include <QSet>
#include <QString>

#include "features/simulation/grid/domain/entities/simulation_slot_entity.h"

namespace zv {

// Stateless operations over slot lists. A camera id is a local camera's device path or a network
// camera's address.
class SimulationSlotSnapshotService {
public:
    static const SimulationSlotSnapshotService& instance();

    // Null outside the list.
    std::shared_ptr<const SimulationSlotEntity> slotAt(const SimulationSlotList& slotList, int index) const;
    // A copy with the slot at its own index; unchanged when that index is outside the list.
    SimulationSlotList replaceSlot(std::shared_ptr<const SimulationSlotEntity> slot,
                                   const SimulationSlotList& slotList) const;
    // The first other, non-empty slot holding the camera.
    std::shared_ptr<const SimulationSlotEntity> findConflictingSlot(const SimulationSlotList& slotList,
                                                                    const QString& cameraId,
                                                                    int slotIndex) const;
    // Whether the slot at slotIndex already holds this camera with this configuration type (and, for
    // a host profile, this profile index).
    bool hasAppliedConfiguration(const CameraIdentity& camera, SimulationConfigType configType,
                                 std::optional<int> profileIndex, int slotIndex,
                                 const SimulationSlotList& slotList) const;
    // A streaming slot turned ready; any other slot unchanged.
    std::shared_ptr<const SimulationSlotEntity> normalizeRestartSlot(
        std::shared_ptr<const SimulationSlotEntity> slot) const;
    SimulationSlotList normalizeRestartSlots(const SimulationSlotList& slotList) const;
    // The indices of the streaming slots with a local camera.
    QSet<int> streamingLocalSlotIndexes(const SimulationSlotList& slotList) const;
};

}  // namespace zv
