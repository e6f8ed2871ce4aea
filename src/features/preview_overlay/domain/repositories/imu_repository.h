#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "features/preview_overlay/domain/entities/imu_data.h"

namespace zv {

class ImuRepository {
public:
    virtual ~ImuRepository() = default;
    // Whether IMU mode could be enabled on the camera open under that path.
    virtual QCoro::Task<bool> checkImuSupport(QString devicePath) = 0;
    // One sample; never fails: the all-zero sample when the camera is not the main session's or
    // on any failure.
    virtual QCoro::Task<ImuData> getImuData(QString devicePath) = 0;
};

}  // namespace zv
