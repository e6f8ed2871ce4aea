// The USB device file of a simulation (PLUGWATCH_DEVICES_FILE), read in place of libusb by every
// scan of the device list plug-in: whatever the file holds, a scan never fails and lists every
// device object of the file, each with its fields.
#include <cstddef>
#include <cstdint>
#include <string>

#include "file_usb_api.h"
#include "fuzz_support.h"
#include "usb_device_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static zvfuzz::InputFile file("devices.json");
    plugwatch::FileUsbApi usb(file.write(data, size));
    const zv::embedder::EncodableList devices = plugwatch::listUsbDevices(usb);
    const auto listed = usb.getDeviceList();
    if (!listed || devices.size() != *listed) __builtin_trap();
    return 0;
}
