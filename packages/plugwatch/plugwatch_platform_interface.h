#pragma once

#include <memory>

#include <QList>

#include <qcoro/qcorotask.h>

#include "plugwatch/src/usb_device_info.h"

namespace zv {

// What the USB device list needs from its platform side; replaceable for tests.
class PlugwatchPlatform {
public:
    virtual ~PlugwatchPlatform() = default;

    // The devices in the order of the plug-in's answer; no answer reads as an empty list.
    virtual QCoro::Task<QList<UsbDeviceInfo>> listDevices() = 0;

    // The implementation in use (empty until set; the plugwatch providers set the method-channel one).
    static std::shared_ptr<PlugwatchPlatform> instance();
    static void setInstance(std::shared_ptr<PlugwatchPlatform> platform);
};

}  // namespace zv
