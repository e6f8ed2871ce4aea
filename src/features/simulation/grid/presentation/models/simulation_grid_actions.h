#pragma once

#include <functional>

namespace zv {

// What the grid's slots ask for, each with a slot index; the page binds them to the simulation
// notifier and the camera assignment dialog. An absent action does nothing.
struct SimulationGridActions {
    std::function<void(int)> openAddDialog{};
    std::function<void(int)> openEditDialog{};
    std::function<void(int)> clearSlot{};
    std::function<void(int)> toggleSlotInfoVisibility{};
};

}  // namespace zv
