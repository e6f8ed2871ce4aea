#pragma once

#include <memory>
#include <optional>

#include <QList>

#include "features/recondition_tool/domain/repositories/device_repository.h"
#include "plugwatch/src/usb_device_info.h"

namespace zv {

class Plugwatch;

// Boot-loader bridges in the raw USB list: Cypress devices typed by their texts and product ids.
class NativeUsbDeviceDatasourceImpl final : public NativeUsbDeviceDatasource {
public:
    explicit NativeUsbDeviceDatasourceImpl(std::shared_ptr<Plugwatch> plugwatch);

    // Fails only with UsbDeviceScanException "Native USB scan failed: <cause>".
    QCoro::Task<std::optional<DetectedDevice>> scan() override;

    // Vendor 0x04B4, or "cypress" in the lower-cased manufacturer or description.
    static QList<UsbDeviceInfo> cypressDevices(const QList<UsbDeviceInfo>& devices);
    // The boot-loader kind of one device, none when its texts and ids name none.
    static std::optional<DeviceType> classify(const UsbDeviceInfo& device);

private:
    std::shared_ptr<Plugwatch> plugwatch_;
};

}  // namespace zv
