#pragma once

#include "features/video_texture/domain/services/video_frame_output.h"

namespace zv {

// Uploads through the video output plug-in's direct call; errors of the call reach the caller.
class PluginVideoFrameOutput : public VideoFrameOutput {
public:
    void uploadNativeFrame(std::uintptr_t address, int size, int cameraId, int width, int height,
                           int pixelFormat) override;
};

}  // namespace zv
