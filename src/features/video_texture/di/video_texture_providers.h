#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "embedder/plugin_host_provider.h"
#include "features/video_texture/data/services/framepost_texture_plugin.h"
#include "features/video_texture/data/services/plugin_video_frame_output.h"
#include "features/video_texture/data/services/plugin_video_texture_registry.h"

namespace zv {

inline const Provider<VideoTexturePlugin> videoTexturePluginProvider{
    [](ProviderContainer& c) -> std::unique_ptr<VideoTexturePlugin> {
        return std::make_unique<FramepostTexturePlugin>(&c.read(pluginHostProvider));
    },
    "videoTexturePluginProvider"};

// Disposing the registry forgets every texture and camera id (nothing is asked of the plug-in).
// Shared until the Bralix RTSP texture controller borrows it by reference.
inline const Provider<VideoTextureRegistry> videoTextureRegistryProvider{
    [](ProviderContainer& c) -> std::shared_ptr<VideoTextureRegistry> {
        return std::make_shared<PluginVideoTextureRegistry>(c.read(videoTexturePluginProvider));
    },
    "videoTextureRegistryProvider"};

// Shared until the main preview's sink factory and the Bralix RTSP texture controller borrow it by
// reference.
inline const Provider<VideoFrameOutput> videoFrameOutputProvider{
    [](ProviderContainer&) -> std::shared_ptr<VideoFrameOutput> {
        return std::make_shared<PluginVideoFrameOutput>();
    },
    "videoFrameOutputProvider"};

}  // namespace zv
