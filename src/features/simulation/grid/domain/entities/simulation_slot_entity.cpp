/*
 * Implements the value behaviour of slots: comparison and the copies that lead from one state to
 * the next. Slots are not altered in place; a change of state or of a flag yields a new object
 * that shares the camera record.
 */
#include "features/simulation/grid/domain/entities/simulation_slot_entity.h"

#include <utility>

#include "features/simulation/grid/domain/utils/simulation_camera_identity.h"

namespace zv {

const SimulationCamera& SimulationSlotEntity::camera() const {
    // The function returns a reference, so the null camera needs static storage; a local one would
    // be gone on return.
    static const SimulationCamera kNoCamera;
    return kNoCamera;
}

std::shared_ptr<const SimulationSlotEntity> SimulationSlotEntity::empty(int slotIndex) {
    return std::make_shared<const EmptySimulationSlot>(slotIndex);
}

bool operator==(const SimulationSlotEntity& a, const SimulationSlotEntity& b) {
    // Status is compared too, so a ready slot and its toStreaming() copy are unequal.
    if (a.slotIndex() != b.slotIndex() || a.status() != b.status()) return false;
    if (!sameSimulationCamera(a.camera().get(), b.camera().get())) return false;
    const SimulationSlotConfig* ca = a.config();
    const SimulationSlotConfig* cb = b.config();
    // Exactly one null means different; past that test a non-null ca implies a non-null cb.
    if ((ca == nullptr) != (cb == nullptr) || (ca != nullptr && !(*ca == *cb))) return false;
    return a.isInfoHidden() == b.isInfoHidden();
}

bool sameSimulationSlots(const SimulationSlotList& a, const SimulationSlotList& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // The same object, or null on both sides, needs no comparison by value.
        if (a[i] == b[i]) continue;
        if (!a[i] || !b[i] || !(*a[i] == *b[i])) return false;
    }
    return true;
}

ConfiguredSimulationSlot::ConfiguredSimulationSlot(int slotIndex, SimulationCamera camera,
                                                   SimulationSlotConfig config, bool isInfoHidden)
    : SimulationSlotEntity(slotIndex),
      camera_(std::move(camera)),
      config_(std::move(config)),
      isInfoHidden_(isInfoHidden) {}

StreamingSimulationSlot ReadySimulationSlot::toStreaming() const {
    return {slotIndex(), camera(), *config(), isInfoHidden()};
}

ReadySimulationSlot ReadySimulationSlot::copyWith(const ConfiguredSimulationSlotChanges& changes) const {
    // A null camera means keep the present one, so a copy cannot drop its camera. The flag is
    // optional so that false can be set: on a hidden slot, false shows the info and an absent
    // value leaves it hidden.
    return {slotIndex(), changes.camera ? changes.camera : camera(), *config(),
            changes.isInfoHidden.value_or(isInfoHidden())};
}

ReadySimulationSlot StreamingSimulationSlot::toReady() const {
    return {slotIndex(), camera(), *config(), isInfoHidden()};
}

StreamingSimulationSlot StreamingSimulationSlot::copyWith(
    const ConfiguredSimulationSlotChanges& changes) const {
    return {slotIndex(), changes.camera ? changes.camera : camera(), *config(),
            changes.isInfoHidden.value_or(isInfoHidden())};
}

}  // namespace zv
