/*
 * Forwards one native frame to Framepost, turning the integer address back into a byte pointer and
 * passing size, dimensions and pixel format on unchanged.
 */
#include "features/video_texture/data/services/plugin_video_frame_output.h"

#include "framepost/framepost.h"

namespace zv {

void PluginVideoFrameOutput::uploadNativeFrame(std::uintptr_t address, int size, int cameraId, int width,
                                               int height, int pixelFormat) {
    Framepost::uploadFrameForCamera(cameraId, reinterpret_cast<std::uint8_t*>(address), size, width, height,
                                    pixelFormat);
}

}  // namespace zv
