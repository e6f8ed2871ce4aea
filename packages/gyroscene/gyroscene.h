#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "embedder/plugin_host_provider.h"
#include "gyroscene/gyroscene_method_channel.h"
#include "gyroscene/gyroscene_platform_interface.h"

namespace zv {

// The IMU 3D viewer: every operation forwards to the GyroscenePlatform::instance() current at the
// call (StateError when none is set).
class Gyroscene {
public:
    static QCoro::Task<std::optional<int64_t>> createTexture(int width, int height);
    static QCoro::Task<bool> loadModel(QString modelPath);
    static QCoro::Task<bool> startRendering();
    static QCoro::Task<bool> stopRendering();
    static QCoro::Task<bool> dispose();
    static QCoro::Task<bool> setRotation(double roll, double pitch, double yaw);
    static QCoro::Task<bool> setBaseRotation(double roll, double pitch, double yaw);
    static QCoro::Task<bool> setQuaternion(double x, double y, double z, double w);
    static QCoro::Task<bool> setBaseQuaternion(double x, double y, double z, double w);
    static QCoro::Task<bool> setModelScale(double scale);
};

// The platform in use: the one already set, else the method channel over the application's host.
// shared: with the process-wide instance, which tests replace and facades keep.
inline const Provider<GyroscenePlatform> gyroscenePlatformProvider{
    [](ProviderContainer& c) {
        if (auto current = GyroscenePlatform::instance()) return current;
        auto platform = std::make_shared<MethodChannelGyroscene>(&c.read(pluginHostProvider));
        GyroscenePlatform::setInstance(platform);
        return std::shared_ptr<GyroscenePlatform>(platform);
    },
    "gyroscenePlatformProvider"};

}  // namespace zv
