#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "embedder/plugin_host_provider.h"
#include "zantrisdk/zantrisdk.h"
#include "zantrisdk/zantrisdk_channel.h"

namespace zv {

// The run's camera SDK facade, bound to the container's plug-in host. The facade is process-wide
// and outlives the container, so the container only borrows it.
inline const Provider<ZantriSDK> zantriSdkProvider{[](ProviderContainer& c) -> ZantriSDK& {
                                                       bindZantriSDKToHost(c.read(pluginHostProvider));
                                                       return ZantriSDK::instance();
                                                   },
                                                   "zantriSdkProvider"};

}  // namespace zv
