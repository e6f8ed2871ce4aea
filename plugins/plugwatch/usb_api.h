// The libusb calls of one USB scan, behind an interface so tests can feed devices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace plugwatch {

struct UsbDeviceDescriptor {
    uint16_t idVendor = 0;
    uint16_t idProduct = 0;
    uint8_t iManufacturer = 0;
    uint8_t iProduct = 0;
};

// One scan: init, device list, per device descriptor / open / strings / close / bus position,
// then free the list and exit. Devices are addressed by their index in the list.
class UsbApi {
public:
    virtual ~UsbApi() = default;
    // Creates a context of its own; false when that fails.
    virtual bool init() = 0;
    // The number of devices, or nothing when the list cannot be read.
    virtual std::optional<size_t> getDeviceList() = 0;
    virtual bool getDeviceDescriptor(size_t device, UsbDeviceDescriptor& out) = 0;
    // Opens the device; the string reads and close() act on the device opened last.
    virtual bool open(size_t device) = 0;
    // libusb_get_string_descriptor_ascii on the open device: bytes written, or a negative error.
    virtual int getStringDescriptorAscii(uint8_t index, unsigned char* data, int length) = 0;
    virtual void close() = 0;
    virtual uint8_t getBusNumber(size_t device) = 0;
    virtual uint8_t getDeviceAddress(size_t device) = 0;
    // Frees the list and unreferences its devices.
    virtual void freeDeviceList() = 0;
    virtual void exit() = 0;
};

using UsbApiFactory = std::unique_ptr<UsbApi> (*)();

}  // namespace plugwatch
