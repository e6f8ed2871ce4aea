#pragma once

#include <functional>

#include <QByteArray>

namespace zv {

// What the slot streams report besides events: each slot's latest software-rendered frame and its
// frame rate. Bound once, to the grid's frames and frame-rate notifiers in the application.
struct SimulationSlotStreamCallbacks {
    // slot index, bytes, width, height, SDK pixel-format code, frame rate
    std::function<void(int slotIndex, QByteArray bytes, int width, int height, int format, double fps)>
        onSoftwareFrame;
    std::function<void(int slotIndex)> clearSoftwareFrame;
    std::function<void(int slotIndex, double fps)> setFps;
    std::function<void(int slotIndex)> clearFps;
};

}  // namespace zv
