/*
 * Plays a USB bus from a JSON file, so a scan can run without hardware. init() reads the file into
 * devices_, and the other calls answer from that vector by index. open() only remembers an index,
 * which the string reads then use. createOr() picks between this bus and the factory it is given,
 * depending on the environment.
 */
#include "file_usb_api.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <nlohmann/json.hpp>

namespace plugwatch {

namespace {

template <class T>
T number(const nlohmann::json& entry, const char* key, T fallback) {
    // A missing key, a string or a fraction such as 1.5 yields the fallback, so one odd field does
    // not cost the whole entry.
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_number_integer()) return fallback;
    return static_cast<T>(it->get<long long>());
}

std::string text(const nlohmann::json& entry, const char* key) {
    const auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

FileUsbApi::FileUsbApi(std::string path) : path_(std::move(path)) {}

std::unique_ptr<UsbApi> FileUsbApi::fromEnvironment() {
    const char* path = std::getenv("PLUGWATCH_DEVICES_FILE");
    // A variable set to an empty string counts as not set.
    if (!path || !*path) return nullptr;
    return std::make_unique<FileUsbApi>(path);
}

std::unique_ptr<UsbApi> FileUsbApi::createOr(UsbApiFactory usb) {
    if (auto file = fromEnvironment()) return file;
    return usb ? usb() : nullptr;
}

bool FileUsbApi::init() {
    // A repeated init() starts from an empty list, so entries do not pile up.
    devices_.clear();
    std::ifstream in(path_);
    if (!in) return true;  // nothing attached yet
    // With exceptions turned off, broken JSON comes back as a discarded value, which fails the
    // array test below and leaves the bus empty.
    const nlohmann::json list = nlohmann::json::parse(in, nullptr, false);
    if (!list.is_array()) return true;
    for (const auto& entry : list) {
        if (!entry.is_object()) continue;
        Device d;
        d.vendorId = number<uint16_t>(entry, "vendorId", 0);
        d.productId = number<uint16_t>(entry, "productId", 0);
        d.manufacturer = text(entry, "manufacturer");
        d.product = text(entry, "product");
        d.bus = number<uint8_t>(entry, "bus", 1);
        // The default address is the position among the entries kept so far, from 1: an object
        // after one kept and one skipped entry gets 2.
        d.address = number<uint8_t>(entry, "address", static_cast<uint8_t>(devices_.size() + 1));
        devices_.push_back(std::move(d));
    }
    return true;
}

std::optional<size_t> FileUsbApi::getDeviceList() { return devices_.size(); }

bool FileUsbApi::getDeviceDescriptor(size_t device, UsbDeviceDescriptor& out) {
    if (device >= devices_.size()) return false;
    const Device& d = devices_[device];
    out.idVendor = d.vendorId;
    out.idProduct = d.productId;
    // The indexes 1 and 2 are made up here and must match the choice in
    // getStringDescriptorAscii(); 0 means no such string, as in a real descriptor.
    out.iManufacturer = d.manufacturer.empty() ? 0 : 1;
    out.iProduct = d.product.empty() ? 0 : 2;
    return true;
}

bool FileUsbApi::open(size_t device) {
    open_ = device;
    return device < devices_.size();
}

int FileUsbApi::getStringDescriptorAscii(uint8_t index, unsigned char* data, int length) {
    if (open_ >= devices_.size() || length <= 0) return -1;
    const std::string& s = index == 1 ? devices_[open_].manufacturer : devices_[open_].product;
    // One byte stays free for the terminator, so a 256-byte buffer takes at most 255 characters;
    // the returned count leaves the terminator out.
    const int n = std::min(static_cast<int>(s.size()), length - 1);
    std::memcpy(data, s.data(), static_cast<size_t>(n));
    data[n] = 0;
    return n;
}

uint8_t FileUsbApi::getBusNumber(size_t device) {
    return device < devices_.size() ? devices_[device].bus : 0;
}

uint8_t FileUsbApi::getDeviceAddress(size_t device) {
    return device < devices_.size() ? devices_[device].address : 0;
}

}  // namespace plugwatch
