/*
 * Answers whether the main local camera supports IMU and reads its samples through the SDK
 * gateway. Both calls first look up the open session's handle by device path, and without one they
 * return false or an all-zero sample. Support is found by trying to enable IMU mode, and the
 * answer is remembered for that path and handle. SDK errors derived from std::exception do not
 * reach the caller.
 */
#include "features/preview_overlay/data/repositories/imu_repository_impl.h"

#include <exception>

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/domain/services/local_camera_main_session_store.h"
#include "zantrisdk/zantrisdk.h"

namespace zv {

namespace {

const QString kImuRepositoryTag = QStringLiteral("ImuRepository");

LogData imuPathData(const QString& devicePath) { return {{QStringLiteral("devicePath"), devicePath}}; }

// The mode is log text; the SDK call itself receives just the handle.
LogData imuModeData(const QString& devicePath) {
    return {{QStringLiteral("devicePath"), devicePath}, {QStringLiteral("mode"), QStringLiteral("ispu")}};
}

}  // namespace

// The session store is held by reference and must outlive the repository. It is consulted anew on
// each call, so a reopened camera is noticed.
ImuRepositoryImpl::ImuRepositoryImpl(GatewaySource gateway, const LocalCameraMainSessionStore& sessions)
    : gatewaySource_(std::move(gateway)), sessions_(sessions) {}

// If the source throws, the pointer stays null and the next call tries again.
QuorbelDeviceDatasource& ImuRepositoryImpl::gateway() {
    if (!gateway_) gateway_ = &gatewaySource_();
    return *gateway_;
}

// Only the main session is considered, so a path belonging to another camera yields no handle.
std::optional<ZnCameraHandle> ImuRepositoryImpl::handleFor(const QString& devicePath) const {
    const auto& main = sessions_.mainLocalSession;
    if (!main || main->camera().devicePath() != devicePath) return std::nullopt;
    return main->session().handle;
}

// A missing handle gives false without being remembered, so the question stays open until the
// camera is opened.
QCoro::Task<bool> ImuRepositoryImpl::checkImuSupport(QString devicePath) {
    const std::optional<ZnCameraHandle> handle = handleFor(devicePath);
    if (!handle) {
        devLogWarning(QStringLiteral("Cannot check IMU support because camera handle is unavailable"),
                      kImuRepositoryTag, imuPathData(devicePath));
        co_return false;
    }
    // These local shares keep both tables alive across the wait below. After it the code must use
    // them and not the members, since the repository may be gone.
    auto support = supportByPath_;
    auto handles = handleByPath_;
    if (support->contains(devicePath)) {
        // An answer counts only for the handle it came from. If true was stored with handle 3 and
        // the camera now has handle 5, the check runs again and overwrites both entries. A stored
        // answer returns without enabling the mode again.
        if (handles->value(devicePath, -1) == handle->value) co_return support->value(devicePath);
        devLogInfo(QStringLiteral("Camera handle changed, rechecking IMU support"), kImuRepositoryTag,
                   imuPathData(devicePath));
    }
    devLogInfo(QStringLiteral("Checking IMU support by enabling IMU mode"), kImuRepositoryTag,
               imuPathData(devicePath));
    auto enabling = enableImuMode(devicePath, *handle);
    const bool supported = co_await std::move(enabling);
    // False is stored as well, so a failed attempt is not repeated on the same handle. Both tables
    // are written together to keep answer and handle paired.
    support->insert(devicePath, supported);
    handles->insert(devicePath, handle->value);
    if (!supported) {
        devLogError(QStringLiteral("IMU initialization failed - device does not support IMU"),
                    kImuRepositoryTag, std::nullopt, std::nullopt, imuPathData(devicePath));
    }
    co_return supported;
}

// The path is taken by value so that it survives the suspension, and no member is used after the
// wait.
QCoro::Task<bool> ImuRepositoryImpl::enableImuMode(QString devicePath, ZnCameraHandle handle) {
    devLogInfo(QStringLiteral("Enabling IMU mode"), kImuRepositoryTag, imuModeData(devicePath));
    try {
        // Taking the gateway inside the try block means that a failure to obtain it also ends as
        // false.
        auto enable = gateway().sdk().enableIMUMode(handle);
        co_await std::move(enable);
    } catch (const std::exception& e) {
        devLogError(QStringLiteral("Failed to enable IMU mode"), kImuRepositoryTag, errorText(e),
                    std::nullopt, imuModeData(devicePath));
        co_return false;
    }
    devLogInfo(QStringLiteral("IMU mode enabled successfully"), kImuRepositoryTag, imuModeData(devicePath));
    co_return true;
}

// Does not check support first. A failed read gives the same all-zero sample as a missing handle
// and is not logged, so callers cannot tell the two apart.
QCoro::Task<ImuData> ImuRepositoryImpl::getImuData(QString devicePath) {
    const std::optional<ZnCameraHandle> handle = handleFor(devicePath);
    if (!handle) co_return ImuData::allZero();
    try {
        auto read = gateway().getISPUData(*handle);
        const ZnImuIspu s = co_await std::move(read);
        // The time is the host's clock once the read has finished, not a time from the sensor.
        co_return ImuData{s.x, s.y, s.z, s.w, s.yaw, s.pitch, s.roll, QDateTime::currentDateTime()};
    } catch (const std::exception&) {
        co_return ImuData::allZero();
    }
}

}  // namespace zv
