#pragma once

#include <memory>

#include <QByteArray>
#include <QMap>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "features/local_camera/domain/entities/local_camera_image_format.h"

namespace zv {

// The latest frame of a slot that streams with software rendering; it owns its bytes.
struct SimulationSoftwareRenderingFrame {
    QByteArray bytes;
    int width = 0;
    int height = 0;
    LocalCameraImageFormat format = LocalCameraImageFormat::unknown;
};

// Slot index -> its latest frame. Entries are shared, never changed in place: a new frame is a new
// entry, so a watcher of one slot can tell by identity whether its entry changed.
using SimulationSoftwareRenderingFrames = QMap<int, std::shared_ptr<const SimulationSoftwareRenderingFrame>>;

class SimulationSoftwareRenderingFramesNotifier : public StateNotifier<SimulationSoftwareRenderingFrames> {
public:
    SimulationSoftwareRenderingFramesNotifier() : StateNotifier(SimulationSoftwareRenderingFrames{}) {}

    // Once per delivered frame: the bytes are taken over, not copied.
    void setFrame(int slotIndex, LocalCameraImageFormat format, QByteArray bytes, int height, int width);
    // A slot without a frame changes nothing and notifies no one.
    void clearSlot(int slotIndex);
};

// One slot's frame, or null; its listeners hear only of that slot's changes.
class SimulationSoftwareRenderingFrameNotifier
    : public StateNotifier<std::shared_ptr<const SimulationSoftwareRenderingFrame>> {
public:
    // The frames notifier is borrowed; the container made it first and disposes it after this one.
    SimulationSoftwareRenderingFrameNotifier(SimulationSoftwareRenderingFramesNotifier& frames,
                                             int slotIndex);
};

// Created at start-up (the application's warm-ups) and kept for the run.
inline const Provider<SimulationSoftwareRenderingFramesNotifier> simulationSoftwareRenderingFramesProvider{
    [](ProviderContainer&) { return std::make_unique<SimulationSoftwareRenderingFramesNotifier>(); },
    "simulationSoftwareRenderingFramesProvider"};

inline const ProviderFamily<SimulationSoftwareRenderingFrameNotifier, int>
    simulationSoftwareRenderingFrameProvider{
        [](ProviderContainer& c, const int& slotIndex) {
            return std::make_unique<SimulationSoftwareRenderingFrameNotifier>(
                c.read(simulationSoftwareRenderingFramesProvider), slotIndex);
        },
        "simulationSoftwareRenderingFrameProvider"};

}  // namespace zv
