/*
 * Declares the libusb-backed scan, whose raw pointers double as its state: null means that
 * resource is not held, which lets the release methods and the destructor run at any stage.
 */
#pragma once

#include <libusb.h>

#include "usb_api.h"

namespace plugwatch {

// UsbApi over libusb-1.0, with a context of its own (never the default context).
class UsbApiImpl : public UsbApi {
public:
    ~UsbApiImpl() override;
    static std::unique_ptr<UsbApi> create();

    bool init() override;
    std::optional<size_t> getDeviceList() override;
    bool getDeviceDescriptor(size_t device, UsbDeviceDescriptor& out) override;
    bool open(size_t device) override;
    int getStringDescriptorAscii(uint8_t index, unsigned char* data, int length) override;
    void close() override;
    uint8_t getBusNumber(size_t device) override;
    uint8_t getDeviceAddress(size_t device) override;
    void freeDeviceList() override;
    void exit() override;

private:
    libusb_context* context_ = nullptr;
    // Set by getDeviceList() and valid until freeDeviceList(); the device indexes point into it.
    libusb_device** list_ = nullptr;
    ssize_t count_ = 0;
    libusb_device_handle* handle_ = nullptr;
};

}  // namespace plugwatch
