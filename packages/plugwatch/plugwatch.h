#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "embedder/plugin_host_provider.h"
#include "plugwatch/plugwatch_method_channel.h"
#include "plugwatch/plugwatch_platform_interface.h"

namespace zv {

// The USB device list of the host's buses. The plug-in sends no hot-plug notices: ask again for a
// fresh list.
class Plugwatch {
public:
    // Keeps the PlugwatchPlatform::instance() current now (StateError when none is set).
    Plugwatch();
    explicit Plugwatch(std::shared_ptr<PlugwatchPlatform> platform);

    QCoro::Task<QList<UsbDeviceInfo>> listDevices();

private:
    std::shared_ptr<PlugwatchPlatform> platform_;  // shared: with the process-wide instance
};

// The platform in use: the one already set, else the method channel over the application's host.
// shared: with the process-wide instance, which tests replace and facades keep.
inline const Provider<PlugwatchPlatform> plugwatchPlatformProvider{
    [](ProviderContainer& c) {
        if (auto current = PlugwatchPlatform::instance()) return current;
        auto platform = std::make_shared<MethodChannelPlugwatch>(&c.read(pluginHostProvider));
        PlugwatchPlatform::setInstance(platform);
        return std::shared_ptr<PlugwatchPlatform>(platform);
    },
    "plugwatchPlatformProvider"};

// shared: the recondition tool still holds it as a share.
inline const Provider<Plugwatch> plugwatchProvider{
    [](ProviderContainer& c) { return std::make_shared<Plugwatch>(c.readShared(plugwatchPlatformProvider)); },
    "plugwatchProvider"};

}  // namespace zv
