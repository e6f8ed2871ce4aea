/*
 * Turns a slot entity into the plain values one grid slot draws, settling the empty slot first
 * because only a configured slot has its camera and config read.
 */
#include "features/simulation/grid/presentation/view_models/simulation_slot_view_model.h"

#include "features/simulation/grid/domain/entities/simulation_slot_entity.h"

namespace zv {

SimulationSlotViewModel SimulationSlotViewModel::fromSlot(const SimulationSlotEntity& slot) {
    if (slot.isEmpty()) return SimulationSlotViewModel{slot.slotIndex(), true, false, false, {}};
    return SimulationSlotViewModel{slot.slotIndex(), false, slot.isStreaming(), slot.isInfoHidden(),
                                   CameraInfoSectionViewModel::fromSlot(slot.camera().get(), slot.config())};
}

}  // namespace zv
