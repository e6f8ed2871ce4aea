#pragma once

#include "embedder/encodable_value.h"
#include "usb_api.h"

namespace plugwatch {

// One full scan: a map per listed device with "description", "deviceId", "manufacturer",
// "product", "productId" and "vendorId" (written in that, ascending key, order). Never fails:
// when libusb cannot start or list, the list is empty.
zv::embedder::EncodableList listUsbDevices(UsbApi& usb);

// "<manufacturer> <product>", or the one that is there, or "USB Device".
std::string describeUsbDevice(const std::string& manufacturer, const std::string& product);

}  // namespace plugwatch
