#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include <QString>

#include "embedder/encodable_value.h"

namespace zv {

// One device on the USB bus as the plug-in lists it.
struct UsbDeviceInfo {
    int64_t vendorId = 0;
    int64_t productId = 0;
    QString manufacturer;
    QString product;
    QString description;
    std::optional<QString> deviceId;

    bool operator==(const UsbDeviceInfo&) const = default;

    // Reads one answer map: ids by readUsbId, texts in their text form (empty when absent),
    // "deviceId" absent when absent.
    static UsbDeviceInfo fromMap(const embedder::EncodableMap& map);
};

// An integer as is; another number cut to an integer; a text trimmed and lower-cased, hexadecimal
// after "0x", else decimal; 0 for anything else or a text that does not parse.
int64_t readUsbId(const embedder::EncodableValue* value);

size_t qHash(const UsbDeviceInfo& info, size_t seed = 0);

}  // namespace zv

template <>
struct std::hash<zv::UsbDeviceInfo> {
    size_t operator()(const zv::UsbDeviceInfo& info) const { return zv::qHash(info); }
};
