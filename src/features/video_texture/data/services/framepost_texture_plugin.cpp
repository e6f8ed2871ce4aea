/*
 * Bridges texture creation to Framepost's static calls; createTexture awaits initialize first, so
 * an exception from it ends the call before a texture is requested.
 */
#include "features/video_texture/data/services/framepost_texture_plugin.h"

#include "framepost/framepost.h"

namespace zv {

FramepostTexturePlugin::FramepostTexturePlugin(PluginHost* host) {
    if (host) Framepost::useHost(host);
}

QCoro::Task<std::int64_t> FramepostTexturePlugin::createTexture(int cameraId, int width, int height) {
    co_await Framepost::initialize();
    co_return co_await Framepost::createTextureForCamera(cameraId, width, height);
}

}  // namespace zv
