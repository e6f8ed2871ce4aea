#pragma once

#include <memory>
#include <optional>

#include <QMap>
#include <QString>

#include "features/simulation/grid/domain/entities/simulation_layout_type.h"
#include "features/simulation/grid/domain/entities/simulation_slot_entity.h"

namespace zv {

// Why a slot's last operation failed, in a camera engineer's words: shown in the slot itself until
// the slot starts streaming, is cleared or gets another camera or configuration.
struct SimulationSlotFailure {
    // What failed, e.g. "could not set the stream format"
    QString what;
    // Why, as a sentence.
    QString why;

    friend bool operator==(const SimulationSlotFailure&, const SimulationSlotFailure&) = default;
};
using SimulationSlotFailures = QMap<int, SimulationSlotFailure>;

// What a copy of the state changes. Layout, slots and the busy flag stay when absent; the error, the
// success message and the warning are taken as given, so a copy that does not name them clears them.
// The slot failures stay when absent.
struct SimulationStateChanges {
    std::optional<SimulationLayoutType> layout{};
    std::optional<SimulationSlotList> slotList{};
    std::optional<bool> isBusy{};
    std::optional<QString> error{};
    std::optional<QString> successMessage{};
    std::optional<SimulationSlotFailures> slotFailures{};
    std::optional<QString> warning{};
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
                    std::optional<QString> successMessage = std::nullopt,
                    SimulationSlotFailures slotFailures = {}, std::optional<QString> warning = std::nullopt);

    SimulationLayoutType layout() const { return layout_; }
    const SimulationSlotList& slotList() const { return slots_; }
    bool isBusy() const { return isBusy_; }
    const std::optional<QString>& error() const { return error_; }
    const std::optional<QString>& successMessage() const { return successMessage_; }
    // By slot index.
    const SimulationSlotFailures& slotFailures() const { return slotFailures_; }
    // Something that went not wholly as asked without failing: a slot's profile the camera did not
    // take whole.
    const std::optional<QString>& warning() const { return warning_; }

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
    SimulationSlotFailures slotFailures_;
    std::optional<QString> warning_;
};

}  // namespace zv
