#pragma once

#include <functional>
#include <memory>

#include "features/recondition_tool/domain/entities/recondition_firmware.h"
#include "features/recondition_tool/domain/services/recondition_firmware_resolver.h"

namespace zv {

class QuorbelDeviceDatasource;
class OnlineReconditionFirmwareSource;
class BundledReconditionFirmwareSource;
class ReconditionCameraSeriesPolicy;

// The connected camera's sensor product as the catalogue and the built-in files name it.
struct ReconditionSensorProductNames {
    QString apiProductName;
    QString bundledProductName;
    friend bool operator==(const ReconditionSensorProductNames&,
                           const ReconditionSensorProductNames&) = default;
};

class ReconditionFirmwareResolverImpl final : public ReconditionFirmwareResolver {
public:
    using ModeSource = std::function<ReconditionFirmwareMode()>;
    static constexpr int kCheckProductTimeoutMs = 5000;

    // The mode is read at every operation: developer mode takes the beta channel. The rest is
    // borrowed: it lives for the run.
    ReconditionFirmwareResolverImpl(QuorbelDeviceDatasource& gateway, ModeSource mode,
                                    OnlineReconditionFirmwareSource& online,
                                    const BundledReconditionFirmwareSource& bundled,
                                    const ReconditionCameraSeriesPolicy& policy,
                                    int checkProductTimeoutMs = kCheckProductTimeoutMs);

    QCoro::Task<QString> resolveUsbImgPath(CameraSeries series) override;
    QCoro::Task<QStringList> resolveSensorBinPaths(ZnCameraHandle handle, CameraSeries series) override;
    QCoro::Task<QStringList> resolvePreFlashSensorBinPaths(CameraSeries series) override;

    // The catalogue name gets "-<colour>" unless it already ends in -C or -M (any case).
    static QString composeApiProductName(const QString& productName, const QString& colorType);

private:
    struct Parts;
    // shared: a resolution still running holds it.
    std::shared_ptr<Parts> parts_;
};

}  // namespace zv
