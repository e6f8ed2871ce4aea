#pragma once

#include "features/video_texture/domain/services/video_texture_plugin.h"

namespace zv {

class PluginHost;

// Textures from the video output plug-in: initialize, then create, on every call.
class FramepostTexturePlugin : public VideoTexturePlugin {
public:
    // host: where Framepost's channel calls go; null leaves that choice as it is.
    explicit FramepostTexturePlugin(PluginHost* host = nullptr);
    QCoro::Task<std::int64_t> createTexture(int cameraId, int width, int height) override;
};

}  // namespace zv
