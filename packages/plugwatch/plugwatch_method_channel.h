#pragma once

#include <QPointer>

#include "embedder/plugin_host.h"
#include "plugwatch/plugwatch_platform_interface.h"

namespace zv {

// PlugwatchPlatform over the "plugwatch" method channel.
class MethodChannelPlugwatch : public PlugwatchPlatform {
public:
    explicit MethodChannelPlugwatch(PluginHost* host);

    // Throws what the channel throws; FormatException when the answer is not a list of maps with
    // text keys.
    QCoro::Task<QList<UsbDeviceInfo>> listDevices() override;

private:
    QPointer<PluginHost> host_;
};

}  // namespace zv
