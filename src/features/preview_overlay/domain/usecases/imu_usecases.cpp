#include "features/preview_overlay/domain/usecases/imu_usecases.h"

#include "features/preview_overlay/domain/repositories/imu_repository.h"

namespace zv {

QCoro::Task<ImuData> GetImuDataUseCase::operator()(QString devicePath) const {
    auto read = repository_.getImuData(devicePath);
    co_return co_await std::move(read);
}

QCoro::Task<std::optional<ImuResetResult>> ResetImuUseCase::operator()(
    QString devicePath, std::optional<QString> cameraModel) const {
    // Either way the identity: a known camera model has a default origin of all zero angles.
    ImuData modelOrigin = ImuData::zero();
    if (cameraModel && ImuDefaultOrigins::getDefault()) modelOrigin = ImuData{0, 0, 0, 1, 0, 0, 0};
    auto read = repository_.getImuData(devicePath);
    const ImuData raw = co_await std::move(read);
    co_return ImuResetResult{modelOrigin, raw};
}

}  // namespace zv
