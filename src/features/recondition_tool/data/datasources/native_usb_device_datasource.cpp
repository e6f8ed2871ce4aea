/*
 * Finds the first boot-loader device in the USB listing and reports its kind. scan awaits the
 * listing, narrows it with cypressDevices and runs classify on what is left, in list order, until
 * one device gets a type. A listing that fails reaches the caller as a UsbDeviceScanException,
 * while one without a match gives an empty result.
 */
#include "features/recondition_tool/data/datasources/native_usb_device_datasource.h"

#include <initializer_list>

#include "features/recondition_tool/domain/exceptions/recondition_tool_exceptions.h"
#include "plugwatch/plugwatch.h"

namespace zv {

namespace {

constexpr int64_t kCypressVendorId = 0x04B4;

// Every keyword must appear in the description or in the product text (either one per keyword).
bool matchesKeywords(const UsbDeviceInfo& device, std::initializer_list<const char*> keywords) {
    // Only the device's texts are lowered, so the keywords must be passed in lower case.
    const QString description = device.description.toLower();
    const QString product = device.product.toLower();
    for (const char* keyword : keywords) {
        const QLatin1String k(keyword);
        if (!description.contains(k) && !product.contains(k)) return false;
    }
    return true;
}

}  // namespace

NativeUsbDeviceDatasourceImpl::NativeUsbDeviceDatasourceImpl(std::shared_ptr<Plugwatch> plugwatch)
    : plugwatch_(std::move(plugwatch)) {}

QList<UsbDeviceInfo> NativeUsbDeviceDatasourceImpl::cypressDevices(const QList<UsbDeviceInfo>& devices) {
    QList<UsbDeviceInfo> kept;
    for (const UsbDeviceInfo& d : devices) {
        if (d.vendorId == kCypressVendorId || d.manufacturer.toLower().contains(QLatin1String("cypress")) ||
            d.description.toLower().contains(QLatin1String("cypress"))) {
            kept << d;
        }
    }
    return kept;
}

std::optional<DeviceType> NativeUsbDeviceDatasourceImpl::classify(const UsbDeviceInfo& device) {
    // The first matching rule wins. Texts with "sd3", "fx3" and "bootloader" fit this rule, since
    // "bootloader" contains "boot", as well as the fx3 one below, and give sd3.
    if (matchesKeywords(device, {"sd3", "boot"})) return DeviceType::sd3;
    // "westbridge" is shared by all three kinds, so here the product id has to tell them apart.
    if (device.productId == 0x0053 && matchesKeywords(device, {"westbridge"})) return DeviceType::sd3;
    if (matchesKeywords(device, {"fx3", "bootloader"})) return DeviceType::fx3;
    if (device.productId == 0x00F3 && matchesKeywords(device, {"westbridge"})) return DeviceType::fx3;
    if (matchesKeywords(device, {"fx3", "programmer"})) return DeviceType::fx3Programmer;
    if (device.productId == 0x4720 && matchesKeywords(device, {"westbridge"}))
        return DeviceType::fx3Programmer;
    return std::nullopt;
}

QCoro::Task<std::optional<DetectedDevice>> NativeUsbDeviceDatasourceImpl::scan() {
    QList<UsbDeviceInfo> devices;
    try {
        auto listing = plugwatch_->listDevices();
        devices = co_await std::move(listing);
    } catch (...) {
        throw UsbDeviceScanException(
            QStringLiteral("Native USB scan failed: ") + errorText(std::current_exception()),
            errorText(std::current_exception()));
    }
    for (const UsbDeviceInfo& device : cypressDevices(devices)) {
        // A device that passed the vendor filter but has no known kind is skipped, and the search
        // goes on.
        if (const auto type = classify(device)) co_return DetectedDevice{*type};
    }
    co_return std::nullopt;
}

}  // namespace zv
