#pragma once

#include "features/simulation/grid/presentation/view_models/camera_info_section_view_model.h"

namespace zv {

class SimulationSlotEntity;

// What one slot of the grid draws. Immutable; rebuilt from the slot entity at every change.
struct SimulationSlotViewModel {
    int slotIndex = 0;
    bool isEmpty = true;
    bool isStreaming = false;
    // False for an empty slot.
    bool isInfoHidden = false;
    CameraInfoSectionViewModel cameraInfo{};

    static SimulationSlotViewModel fromSlot(const SimulationSlotEntity& slot);

    friend bool operator==(const SimulationSlotViewModel&, const SimulationSlotViewModel&) = default;
};

}  // namespace zv
