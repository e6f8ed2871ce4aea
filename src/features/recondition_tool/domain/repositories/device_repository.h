#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/local_camera/domain/entities/device_type.h"

namespace zv {

// Finds the one device the recondition tool works on: a maker camera through the camera SDK,
// else a boot-loader bridge in the raw USB list.
class DeviceRepository {
public:
    virtual ~DeviceRepository() = default;
    // Fails only with UsbDeviceScanException.
    virtual QCoro::Task<std::optional<DetectedDevice>> scan() = 0;
};

// The raw USB list stage.
class NativeUsbDeviceDatasource {
public:
    virtual ~NativeUsbDeviceDatasource() = default;
    virtual QCoro::Task<std::optional<DetectedDevice>> scan() = 0;
};

}  // namespace zv
