#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

namespace zv {

// What the IMU 3D viewer needs from its platform side; replaceable for tests. A missing answer
// reads as none (createTexture) or false (the others); plug-in errors are thrown.
class GyroscenePlatform {
public:
    virtual ~GyroscenePlatform() = default;

    virtual QCoro::Task<std::optional<int64_t>> createTexture(int width, int height) = 0;
    virtual QCoro::Task<bool> loadModel(QString modelPath) = 0;
    virtual QCoro::Task<bool> startRendering() = 0;
    virtual QCoro::Task<bool> stopRendering() = 0;
    virtual QCoro::Task<bool> dispose() = 0;
    virtual QCoro::Task<bool> setRotation(double roll, double pitch, double yaw) = 0;
    virtual QCoro::Task<bool> setBaseRotation(double roll, double pitch, double yaw) = 0;
    virtual QCoro::Task<bool> setQuaternion(double x, double y, double z, double w) = 0;
    virtual QCoro::Task<bool> setBaseQuaternion(double x, double y, double z, double w) = 0;
    virtual QCoro::Task<bool> setModelScale(double scale) = 0;

    // The implementation in use (empty until set; the gyroscene provider sets the method-channel one).
    static std::shared_ptr<GyroscenePlatform> instance();
    static void setInstance(std::shared_ptr<GyroscenePlatform> platform);
};

}  // namespace zv
