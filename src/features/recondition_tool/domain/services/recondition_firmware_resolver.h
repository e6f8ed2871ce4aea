#pragma once

#include <QStringList>

#include <qcoro/qcorotask.h>

#include "features/local_camera/domain/entities/device_type.h"
#include "zantrisdk/zn_types.h"

namespace zv {

// The firmware files of one recondition: online first, built-in files when that fails.
class ReconditionFirmwareResolver {
public:
    virtual ~ReconditionFirmwareResolver() = default;
    virtual QCoro::Task<QString> resolveUsbImgPath(CameraSeries series) = 0;
    // Candidates of the final sensor image in the order to try them.
    virtual QCoro::Task<QStringList> resolveSensorBinPaths(ZnCameraHandle handle, CameraSeries series) = 0;
    virtual QCoro::Task<QStringList> resolvePreFlashSensorBinPaths(CameraSeries series) = 0;
};

}  // namespace zv
