/*
 * Runs one USB scan and turns it into a list of maps for the channel. listUsbDevices() drives the
 * UsbApi in a fixed order: init, list, then each device in turn, then release. A device that
 * cannot be opened is still reported, only without its names. describeUsbDevice() makes the
 * readable label from whatever names were found.
 */
#include "usb_device_list.h"

#include <cstring>
#include <string>

namespace plugwatch {

using zv::embedder::EncodableList;
using zv::embedder::EncodableMap;
using zv::embedder::EncodableValue;

std::string describeUsbDevice(const std::string& manufacturer, const std::string& product) {
    if (!manufacturer.empty() && !product.empty()) return manufacturer + " " + product;
    if (!manufacturer.empty()) return manufacturer;
    if (!product.empty()) return product;
    return "USB Device";
}

EncodableList listUsbDevices(UsbApi& usb) {
    EncodableList devices;
    // A failed init leaves nothing to release, so exit() is not called.
    if (!usb.init()) return devices;
    if (std::optional<size_t> count = usb.getDeviceList()) {
        for (size_t i = 0; i < *count; ++i) {
            UsbDeviceDescriptor desc;
            if (!usb.getDeviceDescriptor(i, desc)) continue;

            std::string manufacturer;
            std::string product;
            if (usb.open(i)) {
                unsigned char buffer[256];
                std::memset(buffer, 0, sizeof buffer);
                // Index 0 means the device has no such string, so the request is skipped and the
                // name stays empty.
                if (desc.iManufacturer != 0) {
                    int n = usb.getStringDescriptorAscii(desc.iManufacturer, buffer, sizeof buffer);
                    // Exactly n bytes are taken, so what an earlier, longer string left in the
                    // shared buffer does not show up in a shorter one.
                    if (n > 0)
                        manufacturer.assign(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
                }
                if (desc.iProduct != 0) {
                    int n = usb.getStringDescriptorAscii(desc.iProduct, buffer, sizeof buffer);
                    if (n > 0) product.assign(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
                }
                usb.close();
            }

            // to_string() prints the uint8_t values as numbers: bus 1, address 4 gives
            // "bus-1_addr-4".
            std::string deviceId = "bus-" + std::to_string(usb.getBusNumber(i)) + "_addr-" +
                                   std::to_string(usb.getDeviceAddress(i));
            std::string description = describeUsbDevice(manufacturer, product);
            // The toolkit's maps are sorted by key, so the answer lists the keys in ascending order.
            EncodableMap map;
            map.insert_or_assign("description", description);
            map.insert_or_assign("deviceId", deviceId);
            map.insert_or_assign("manufacturer", manufacturer);
            map.insert_or_assign("product", product);
            // The ids are unsigned 16-bit, so int32_t holds even 65535 as a positive number.
            map.insert_or_assign("productId", static_cast<int32_t>(desc.idProduct));
            map.insert_or_assign("vendorId", static_cast<int32_t>(desc.idVendor));
            devices.emplace_back(std::move(map));
        }
        // Freed only after the loop, since descriptors, bus numbers and addresses are all read
        // through the list.
        usb.freeDeviceList();
    }
    // Also reached when the list could not be read, because init() has succeeded by then.
    usb.exit();
    return devices;
}

}  // namespace plugwatch
