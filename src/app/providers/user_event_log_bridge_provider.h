#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "features/activity_log/presentation/providers/user_event_log_bridge_registry.h"

namespace zv {

// Keeps every feature's activity-log bridge alive and listening while it exists. The home
// screen reads it once and holds it for its whole life. Features join through
// userEventLogBridgeRegistryProvider before it is first read.
inline const Provider<AppUserEventLogBridge> appUserEventLogBridgeProvider{
    [](ProviderContainer& c) { return std::make_shared<AppUserEventLogBridge>(c); },
    "appUserEventLogBridgeProvider"};

}  // namespace zv
