/*
 * Holds the grid as a value: the layout, the full slot list, the busy flag, messages and failures
 * by slot. The slot list is sized for the largest layout, and the smaller ones show only its
 * beginning. Changes are made through copyWith, which returns a new state and leaves this one as
 * it was.
 */
#include "features/simulation/grid/domain/entities/simulation_state.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace zv {

int SimulationState::maxSlotCount() {
    // Computed on the first call and kept. The fold starts at 0 and carries the larger count
    // forward, so counts of 4, 8 and 6 would give 8.
    static const int kMax = std::accumulate(kSimulationLayoutTypes.begin(), kSimulationLayoutTypes.end(), 0,
                                            [](int most, SimulationLayoutType layout) {
                                                return std::max(most, simulationLayoutSlotCount(layout));
                                            });
    return kMax;
}

SimulationState SimulationState::initial() {
    SimulationSlotList slotList;
    for (int i = 0; i < maxSlotCount(); ++i) slotList.append(SimulationSlotEntity::empty(i));
    return {SimulationLayoutType::simulation8, std::move(slotList)};
}

SimulationState::SimulationState(SimulationLayoutType layout, SimulationSlotList slotList, bool isBusy,
                                 std::optional<QString> error, std::optional<QString> successMessage,
                                 SimulationSlotFailures slotFailures, std::optional<QString> warning)
    : layout_(layout),
      slots_(std::move(slotList)),
      isBusy_(isBusy),
      error_(std::move(error)),
      successMessage_(std::move(successMessage)),
      slotFailures_(std::move(slotFailures)),
      warning_(std::move(warning)) {}

SimulationSlotList SimulationState::visibleSlots() const {
    // The smaller of the two counts is taken because the constructor accepts a list of any length.
    return slots_.mid(0, std::min<qsizetype>(simulationLayoutSlotCount(layout_), slots_.size()));
}

std::shared_ptr<const SimulationSlotEntity> SimulationState::getSlot(int index) const {
    const qsizetype visible = std::min<qsizetype>(simulationLayoutSlotCount(layout_), slots_.size());
    // With 8 slots visible, index 7 is answered and index 8 gives null, even though slotList() may
    // still hold a slot there.
    if (index < 0 || index >= visible) return nullptr;
    return slots_.at(index);
}

SimulationState SimulationState::copyWith(SimulationStateChanges changes) const {
    // A copy that changes only the layout keeps the whole list, so slots hidden by a smaller
    // layout reappear with their content under a larger one.
    SimulationSlotList next = slots_;
    if (changes.slotList) next = std::move(*changes.slotList);
    return {changes.layout.value_or(layout_),
            std::move(next),
            changes.isBusy.value_or(isBusy_),
            std::move(changes.error),
            std::move(changes.successMessage),
            changes.slotFailures ? std::move(*changes.slotFailures) : slotFailures_,
            std::move(changes.warning)};
}

bool operator==(const SimulationState& a, const SimulationState& b) {
    return a.layout_ == b.layout_ && sameSimulationSlots(a.slots_, b.slots_) && a.isBusy_ == b.isBusy_ &&
           a.error_ == b.error_ && a.successMessage_ == b.successMessage_ &&
           a.slotFailures_ == b.slotFailures_ && a.warning_ == b.warning_;
}

}  // namespace zv
