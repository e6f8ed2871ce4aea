#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "embedder/plugin_host.h"

namespace zv {

// The application's one plug-in host; it loads PluginHost::defaultPluginNames() when first read
// (a plug-in that is missing is logged and skipped). Tests override it with a host of their own.
inline const Provider<PluginHost> pluginHostProvider{[](ProviderContainer&) {
                                                         auto host = std::make_unique<PluginHost>();
                                                         host->loadPlugins(PluginHost::defaultPluginNames());
                                                         return host;
                                                     },
                                                     "pluginHostProvider"};

}  // namespace zv
