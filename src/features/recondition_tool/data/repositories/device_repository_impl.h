#pragma once

#include <memory>

#include "features/recondition_tool/domain/repositories/device_repository.h"

namespace zv {

class QuorbelDeviceDatasource;

// The camera SDK first; the raw USB list only when the SDK lists no maker camera.
class DeviceRepositoryImpl final : public DeviceRepository {
public:
    // Borrows the USB list (it lives for the run); its probes' leases take a share of the gateway.
    DeviceRepositoryImpl(std::shared_ptr<QuorbelDeviceDatasource> gateway,
                         NativeUsbDeviceDatasource& nativeUsb);

    QCoro::Task<std::optional<DetectedDevice>> scan() override;

private:
    // Probes one index at a time; each probe handle is released before the next is opened.
    static QCoro::Task<std::optional<DetectedDevice>> scanViaSdk(
        std::shared_ptr<QuorbelDeviceDatasource> gateway);

    // shared: a probe's lease takes a share.
    std::shared_ptr<QuorbelDeviceDatasource> gateway_;
    NativeUsbDeviceDatasource& nativeUsb_;
};

}  // namespace zv
