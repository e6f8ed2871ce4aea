/*
 * Fetches the USB device list over the method channel and converts it entry by entry. Reading is
 * all or nothing: one malformed entry throws, and the devices read before it are dropped.
 */
#include "plugwatch/plugwatch_method_channel.h"

namespace zv {

MethodChannelPlugwatch::MethodChannelPlugwatch(PluginHost* host) : host_(host) {}

QCoro::Task<QList<UsbDeviceInfo>> MethodChannelPlugwatch::listDevices() {
    // The QPointer turns null when the host is destroyed, so this covers a host that has gone as
    // well as one never given.
    if (!host_) throw MissingPluginException(QStringLiteral("listUsbDevices"), QStringLiteral("plugwatch"));
    auto call = host_->invokeMethod(QStringLiteral("plugwatch"), QStringLiteral("listUsbDevices"));
    EncodableValue answer = co_await std::move(call);
    QList<UsbDeviceInfo> devices;
    if (answer.isNull()) co_return devices;
    const auto* list = answer.getIf<EncodableList>();
    if (!list)
        throw FormatException(QStringLiteral("USB device list is not a list: ") + channelTextForm(answer));
    devices.reserve(static_cast<qsizetype>(list->size()));
    for (const EncodableValue& entry : *list) {
        const auto* map = entry.getIf<EncodableMap>();
        if (!map)
            throw FormatException(QStringLiteral("USB device entry is not a map: ") + channelTextForm(entry));
        // Checked before fromMap, which looks up only the names it knows and would not notice a
        // key of another type.
        for (const auto& [key, value] : *map) {
            if (!key.isString()) {
                throw FormatException(QStringLiteral("USB device entry has a key that is not a text: ") +
                                      channelTextForm(key));
            }
        }
        devices << UsbDeviceInfo::fromMap(*map);
    }
    co_return devices;
}

}  // namespace zv
