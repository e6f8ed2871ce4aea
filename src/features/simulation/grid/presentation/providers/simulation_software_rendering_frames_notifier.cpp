/*
 * Keeps the newest software-rendered frame of each slot in one published map. Writes copy the map,
 * change the copy and publish it with setState; the per-slot notifier listens to the whole map and
 * passes on its own entry.
 */
#include "features/simulation/grid/presentation/providers/simulation_software_rendering_frames_notifier.h"

#include <utility>

namespace zv {

void SimulationSoftwareRenderingFramesNotifier::setFrame(int slotIndex, LocalCameraImageFormat format,
                                                         QByteArray bytes, int height, int width) {
    SimulationSoftwareRenderingFrames next = state();
    // The parameters arrive as height, width, while the struct takes width before height.
    next.insert(slotIndex, std::make_shared<const SimulationSoftwareRenderingFrame>(
                               SimulationSoftwareRenderingFrame{std::move(bytes), width, height, format}));
    setState(std::move(next));
}

void SimulationSoftwareRenderingFramesNotifier::clearSlot(int slotIndex) {
    if (!state().contains(slotIndex)) return;
    SimulationSoftwareRenderingFrames next = state();
    next.remove(slotIndex);
    setState(std::move(next));
}

SimulationSoftwareRenderingFrameNotifier::SimulationSoftwareRenderingFrameNotifier(
    SimulationSoftwareRenderingFramesNotifier& frames, int slotIndex)
    : StateNotifier(frames.state().value(slotIndex)) {
    frames.listen(this, [this, slotIndex](const SimulationSoftwareRenderingFrames&,
                                          const SimulationSoftwareRenderingFrames& next) {
        // A slot without an entry yields a null pointer, which is how a cleared frame reaches
        // listeners.
        setState(next.value(slotIndex));
    });
}

}  // namespace zv
