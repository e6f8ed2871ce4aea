#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "features/activity_log/presentation/providers/user_event_log_bridge_registry.h"

namespace zv {

// Reading it creates every feature's activity-log bridge; the container keeps them listening. The
// home screen reads it once. Features join through userEventLogBridgeRegistryProvider before it is
// first read.
inline const Provider<AppUserEventLogBridge> appUserEventLogBridgeProvider{
    [](ProviderContainer& c) { return std::make_unique<AppUserEventLogBridge>(c); },
    "appUserEventLogBridgeProvider"};

}  // namespace zv
