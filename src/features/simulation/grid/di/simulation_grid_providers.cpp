/*
 * Connects slot streams to the stores behind the display: software frames go to one, frame rates
 * to the other, both keyed by slot index. The callbacks hold references, so both stores must
 * outlive them.
 */
#include "features/simulation/grid/di/simulation_grid_providers.h"

#include <utility>

#include "features/local_camera/domain/entities/local_camera_image_format.h"

namespace zv {

SimulationSlotStreamCallbacks simulationSlotStreamCallbacks(ProviderContainer& c) {
    auto& frames = c.read(simulationSoftwareRenderingFramesProvider);
    auto& rates = c.read(simulationSlotFpsProvider);
    SimulationSlotStreamCallbacks callbacks;
    callbacks.onSoftwareFrame = [&frames](int slotIndex, QByteArray bytes, int width, int height, int format,
                                          double) {
        // setFrame takes height before width, the reverse of the callback's order. The rate that
        // comes with the frame is ignored here; setFps delivers it.
        frames.setFrame(slotIndex, localCameraImageFormatFromValue(format), std::move(bytes), height, width);
    };
    callbacks.clearSoftwareFrame = [&frames](int slotIndex) { frames.clearSlot(slotIndex); };
    callbacks.setFps = [&rates](int slotIndex, double fps) { rates.setFps(slotIndex, fps); };
    callbacks.clearFps = [&rates](int slotIndex) { rates.clearSlot(slotIndex); };
    return callbacks;
}

}  // namespace zv
