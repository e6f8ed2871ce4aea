#pragma once

#include <string>
#include <vector>

#include "usb_api.h"

namespace plugwatch {

// The USB bus of a simulation: a JSON file in place of libusb, read once per scan. The file is a
// list of {"vendorId", "productId", "manufacturer", "product", "bus", "address"}; a missing or
// unreadable file is an empty bus.
class FileUsbApi : public UsbApi {
public:
    explicit FileUsbApi(std::string path);
    // Over the file named by PLUGWATCH_DEVICES_FILE; none when the variable is not set.
    static std::unique_ptr<UsbApi> fromEnvironment();
    // The file mode when PLUGWATCH_DEVICES_FILE is set, else libusb.
    static std::unique_ptr<UsbApi> createOr(UsbApiFactory usb);

    bool init() override;
    std::optional<size_t> getDeviceList() override;
    bool getDeviceDescriptor(size_t device, UsbDeviceDescriptor& out) override;
    bool open(size_t device) override;
    int getStringDescriptorAscii(uint8_t index, unsigned char* data, int length) override;
    void close() override {}
    uint8_t getBusNumber(size_t device) override;
    uint8_t getDeviceAddress(size_t device) override;
    void freeDeviceList() override {}
    void exit() override {}

private:
    struct Device {
        uint16_t vendorId = 0;
        uint16_t productId = 0;
        std::string manufacturer;
        std::string product;
        uint8_t bus = 1;
        uint8_t address = 0;
    };
    std::string path_;
    std::vector<Device> devices_;
    size_t open_ = 0;
};

}  // namespace plugwatch
