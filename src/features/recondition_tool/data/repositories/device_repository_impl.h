#pragma once

#include <memory>

#include "features/recondition_tool/domain/repositories/device_repository.h"

namespace zv {

class QuorbelDeviceDatasource;

// The camera SDK first; the raw USB list only when the SDK lists no maker camera.
class DeviceRepositoryImpl final : public DeviceRepository {
public:
    // Borrows the gateway and the USB list: both live for the run.
    DeviceRepositoryImpl(QuorbelDeviceDatasource& gateway, NativeUsbDeviceDatasource& nativeUsb);

    QCoro::Task<std::optional<DetectedDevice>> scan() override;

private:
    // Probes one index at a time; each probe handle is released before the next is opened.
    static QCoro::Task<std::optional<DetectedDevice>> scanViaSdk(QuorbelDeviceDatasource* gateway);

    QuorbelDeviceDatasource& gateway_;
    NativeUsbDeviceDatasource& nativeUsb_;
};

}  // namespace zv
