/*
 * Offers two IMU reads as callable objects: one returns the current sample, the other pairs it
 * with the origin for the model. Both hold only a reference, so the repository must outlive them
 * and any call still running.
 */
#pragma once

#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "features/preview_overlay/domain/entities/imu_data.h"

namespace zv {

class ImuRepository;

class GetImuDataUseCase {
public:
    explicit GetImuDataUseCase(ImuRepository& repository) : repository_(repository) {}
    QCoro::Task<ImuData> operator()(QString devicePath) const;

private:
    ImuRepository& repository_;
};

// The origin the model returns to and the raw sample taken now.
class ResetImuUseCase {
public:
    explicit ResetImuUseCase(ImuRepository& repository) : repository_(repository) {}
    // The result holds a value even when the read fails: imuOffset is then the all-zero sample.
    QCoro::Task<std::optional<ImuResetResult>> operator()(QString devicePath,
                                                          std::optional<QString> cameraModel) const;

private:
    ImuRepository& repository_;
};

}  // namespace zv
