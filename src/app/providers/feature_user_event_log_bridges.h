#pragma once

namespace zv {

class ProviderContainer;

// Joins every built feature's activity-log bridge to userEventLogBridgeRegistryProvider, so the
// home screen's appUserEventLogBridgeProvider keeps them listening. Called once on a new container,
// before the home screen exists.
void registerFeatureUserEventLogBridges(ProviderContainer& container);

}  // namespace zv
