/*
 * Builds a device record from a loosely typed map and hashes it. Reading is lenient: an id that
 * cannot be read becomes 0 and a missing text becomes empty, so neither rejects the device.
 */
#include "plugwatch/src/usb_device_info.h"

#include <cmath>
#include <limits>

#include <QHashFunctions>

#include "embedder/plugin_host.h"

namespace zv {

using embedder::EncodableMap;
using embedder::EncodableValue;

int64_t readUsbId(const EncodableValue* value) {
    if (!value) return 0;
    if (auto i = value->integer()) return *i;
    if (const auto* d = value->getIf<double>()) {
        // Not-a-number and values beyond the integer range have no integer to cut to.
        if (!std::isfinite(*d) || std::fabs(*d) >= 9.2e18) return 0;
        // The limit above lies just under 2^63, about 9.223e18, so this cast is always in range.
        // The fraction is dropped toward zero: 1133.9 gives 1133.
        return static_cast<int64_t>(std::trunc(*d));
    }
    if (const auto* s = value->getIf<std::string>()) {
        QString text = QString::fromStdString(*s).trimmed().toLower();
        bool ok = false;
        qint64 n = 0;
        // Lower-casing first lets "0X" match too: " 0X1D6B " becomes "0x1d6b" and gives 7531.
        // Without the prefix, "1d6b" is read as decimal, fails and gives 0.
        if (text.startsWith(QLatin1String("0x"))) {
            QString rest = text.mid(2);
            // Qt would take a second "0x" prefix; the rule does not.
            if (!rest.startsWith(QLatin1String("0x")) && !rest.startsWith(QLatin1String("+0x")) &&
                !rest.startsWith(QLatin1String("-0x"))) {
                n = rest.toLongLong(&ok, 16);
            }
        } else {
            n = text.toLongLong(&ok, 10);
        }
        return ok ? n : 0;
    }
    return 0;
}

namespace {
QString textOf(const EncodableMap& map, const char* key) {
    const EncodableValue* v = map.find(key);
    return v && !v->isNull() ? channelTextForm(*v) : QString();
}
}  // namespace

UsbDeviceInfo UsbDeviceInfo::fromMap(const EncodableMap& map) {
    UsbDeviceInfo info;
    info.vendorId = readUsbId(map.find("vendorId"));
    info.productId = readUsbId(map.find("productId"));
    info.manufacturer = textOf(map, "manufacturer");
    info.product = textOf(map, "product");
    info.description = textOf(map, "description");
    // Unlike the texts above, an absent id stays distinct from an empty one.
    if (const EncodableValue* id = map.find("deviceId"); id && !id->isNull())
        info.deviceId = channelTextForm(*id);
    return info;
}

size_t qHash(const UsbDeviceInfo& info, size_t seed) {
    // Equality separates an absent deviceId from an empty one, but value_or makes them look alike,
    // so has_value is hashed as well. A field added to the struct belongs here too, or records
    // differing only in it collide.
    return qHashMulti(seed, info.vendorId, info.productId, info.manufacturer, info.product, info.description,
                      info.deviceId.has_value(), info.deviceId.value_or(QString()));
}

}  // namespace zv
