#pragma once

#include <exception>
#include <memory>

#include <QList>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "features/local_camera/domain/entities/device_type.h"
#include "features/recondition_tool/domain/entities/recondition_firmware.h"

namespace zv {

class FirmwareApiDatasource;
class ReconditionFirmwareCacheStore;
class ReconditionFirmwareDownloads;
class ReconditionCameraSeriesPolicy;

// A download that failed because it was cancelled (its phase must not fall back to bundled files).
bool isCancelledDownload(const std::exception_ptr& failure);

// Recondition firmware from the maker's catalogue, downloaded into the recondition cache.
class OnlineReconditionFirmwareSource {
public:
    // Every download is registered in downloads (when given), where the screen can cancel it. All
    // are borrowed: they live for the run.
    OnlineReconditionFirmwareSource(FirmwareApiDatasource& api, const ReconditionFirmwareCacheStore& cache,
                                    const ReconditionCameraSeriesPolicy& policy,
                                    ReconditionFirmwareDownloads* downloads = nullptr);
    virtual ~OnlineReconditionFirmwareSource() = default;

    // The newest UVC image of the series' first product, cached under the series key.
    virtual QCoro::Task<OnlineReconditionFirmwareCandidate> resolveUsbImg(ReconditionFirmwareChannel channel,
                                                                          CameraSeries series);
    // The product's newest sensor image, one per MCU of mcuOrder (TI, NXP when empty) for a
    // multi-MCU product.
    virtual QCoro::Task<QList<OnlineReconditionFirmwareCandidate>> resolveSensorBins(
        ReconditionFirmwareChannel channel, QStringList mcuOrder, QString product);

private:
    FirmwareApiDatasource& api_;
    const ReconditionFirmwareCacheStore& cache_;
    const ReconditionCameraSeriesPolicy& policy_;
    ReconditionFirmwareDownloads* downloads_;  // the screen cancels through the same registry
};

}  // namespace zv
