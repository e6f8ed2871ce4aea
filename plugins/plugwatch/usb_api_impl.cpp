/*
 * Passes the scan interface on to libusb and owns what libusb hands out: a context, a device list
 * and one open handle. init() has to succeed before getDeviceList(), and the index-based calls
 * need the list it stored. The release methods null their pointer, so calling them again does
 * nothing.
 */
#include "usb_api_impl.h"

namespace plugwatch {

// Picks up whatever an abandoned scan left behind. The order matters: handle and list belong to
// the context, so exit() comes last.
UsbApiImpl::~UsbApiImpl() {
    close();
    freeDeviceList();
    exit();
}

std::unique_ptr<UsbApi> UsbApiImpl::create() { return std::make_unique<UsbApiImpl>(); }

bool UsbApiImpl::init() {
    libusb_context* ctx = nullptr;
    if (libusb_init(&ctx) != 0 || !ctx) return false;
    context_ = ctx;
    return true;
}

std::optional<size_t> UsbApiImpl::getDeviceList() {
    libusb_device** list = nullptr;
    ssize_t n = libusb_get_device_list(context_, &list);
    if (n < 0 || !list) return std::nullopt;
    list_ = list;
    count_ = n;
    return static_cast<size_t>(n);
}

bool UsbApiImpl::getDeviceDescriptor(size_t device, UsbDeviceDescriptor& out) {
    libusb_device_descriptor d{};
    // The index is used as it comes, so it must be below the count getDeviceList() returned, and
    // the list not yet freed.
    if (libusb_get_device_descriptor(list_[device], &d) != 0) return false;
    out.idVendor = d.idVendor;
    out.idProduct = d.idProduct;
    out.iManufacturer = d.iManufacturer;
    out.iProduct = d.iProduct;
    return true;
}

bool UsbApiImpl::open(size_t device) {
    libusb_device_handle* h = nullptr;
    if (libusb_open(list_[device], &h) != 0 || !h) return false;
    // Only one handle is kept, so close() belongs before the next open().
    handle_ = h;
    return true;
}

int UsbApiImpl::getStringDescriptorAscii(uint8_t index, unsigned char* data, int length) {
    return handle_ ? libusb_get_string_descriptor_ascii(handle_, index, data, length)
                   : LIBUSB_ERROR_NO_DEVICE;
}

void UsbApiImpl::close() {
    if (handle_) libusb_close(handle_);
    handle_ = nullptr;
}

uint8_t UsbApiImpl::getBusNumber(size_t device) { return libusb_get_bus_number(list_[device]); }

uint8_t UsbApiImpl::getDeviceAddress(size_t device) { return libusb_get_device_address(list_[device]); }

void UsbApiImpl::freeDeviceList() {
    // The 1 also drops the list's reference on each device; an open handle holds its own.
    if (list_) libusb_free_device_list(list_, 1);
    list_ = nullptr;
    count_ = 0;
}

void UsbApiImpl::exit() {
    if (context_) libusb_exit(context_);
    context_ = nullptr;
}

}  // namespace plugwatch
