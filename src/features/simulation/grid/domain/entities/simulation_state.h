#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "features/simulation/grid/domain/entities/simulation_layout_type.h"
#include "features/simulation/grid/domain/entities/simulation_slot_entity.h"

namespace zv {

// What a copy of the state changes. Layout, slots and the busy flag stay when absent; the error and
// the success message are taken as given, so a copy that does not name them clears them.
struct SimulationStateChanges {
    std::optional<SimulationLayoutType> layout{};
    std::optional<SimulationSlotList> slotList{};
    std::optional<bool> isBusy{};
    std::optional<QString> error{};
    std::optional<QString> successMessage{};
};

// The grid as the simulation notifier holds it: always maxSlotCount() slots, of which the layout
// shows the first.
class SimulationState {
public:
    // The largest slot count of any layout.
    static int maxSlotCount();
    // Layout simulation8, every slot empty, not busy, no error, no message.
    static SimulationState initial();

    SimulationState(SimulationLayoutType layout, SimulationSlotList slotList, bool isBusy = false,
                    std::optional<QString> error = std::nullopt,
                    std::optional<QString> successMessage = std::nullopt);

    SimulationLayoutType layout() const { return layout_; }
    const SimulationSlotList& slotList() const { return slots_; }
    bool isBusy() const { return isBusy_; }
    const std::optional<QString>& error() const { return error_; }
    const std::optional<QString>& successMessage() const { return successMessage_; }

    // The first slots, as many as the layout shows.
    SimulationSlotList visibleSlots() const;
    // A visible slot; null outside the visible ones.
    std::shared_ptr<const SimulationSlotEntity> getSlot(int index) const;

    SimulationState copyWith(SimulationStateChanges changes) const;

    friend bool operator==(const SimulationState& a, const SimulationState& b);

private:
    SimulationLayoutType layout_;
    SimulationSlotList slots_;
    bool isBusy_;
    std::optional<QString> error_;
    std::optional<QString> successMessage_;
};

}  // namespace zv
