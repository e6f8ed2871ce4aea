// Devices the test plug-in lists in place of libusb, set by the tests through its C functions.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct PlugwatchFedDevice {
    bool descriptorFails;
    uint16_t vendorId;
    uint16_t productId;
    uint8_t manufacturerIndex;
    uint8_t productIndex;
    const char* manufacturer;  // nullptr: reading the string fails
    const char* product;
    bool openFails;
    uint8_t bus;
    uint8_t address;
};

using PlugwatchFedSetDevices = void (*)(bool initFails, bool listFails, const PlugwatchFedDevice* devices,
                                        size_t count);
// An encoded value the channel answers "listUsbDevices" with instead of scanning; size 0 clears it.
using PlugwatchFedSetRawAnswer = void (*)(const uint8_t* encoded, size_t size);
// While held, scans wait before listing (on the plug-in's thread).
using PlugwatchFedHoldScans = void (*)(bool hold);
using PlugwatchFedScansWaiting = int (*)();
}
