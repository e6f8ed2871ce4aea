#pragma once

#include <cstdint>

namespace zv {

// Pushes one native frame buffer into the texture of a video output camera id. The output takes
// the buffer over.
class VideoFrameOutput {
public:
    virtual ~VideoFrameOutput() = default;
    virtual void uploadNativeFrame(std::uintptr_t address, int size, int cameraId, int width, int height,
                                   int pixelFormat) = 0;
};

}  // namespace zv
