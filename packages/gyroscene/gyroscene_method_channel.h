/*
 * Declares the implementation that reaches the viewer through a PluginHost. The public overrides
 * share two private helpers: call sends a message and returns the raw answer, and callForFlag
 * reduces that answer to a bool.
 */
#pragma once

#include <QPointer>

#include "embedder/plugin_host.h"
#include "gyroscene/gyroscene_platform_interface.h"

namespace zv {

// GyroscenePlatform over the "gyroscene" method channel.
class MethodChannelGyroscene : public GyroscenePlatform {
public:
    explicit MethodChannelGyroscene(PluginHost* host);

    QCoro::Task<std::optional<int64_t>> createTexture(int width, int height) override;
    QCoro::Task<bool> loadModel(QString modelPath) override;
    QCoro::Task<bool> startRendering() override;
    QCoro::Task<bool> stopRendering() override;
    QCoro::Task<bool> dispose() override;
    QCoro::Task<bool> setRotation(double roll, double pitch, double yaw) override;
    QCoro::Task<bool> setBaseRotation(double roll, double pitch, double yaw) override;
    QCoro::Task<bool> setQuaternion(double x, double y, double z, double w) override;
    QCoro::Task<bool> setBaseQuaternion(double x, double y, double z, double w) override;
    QCoro::Task<bool> setModelScale(double scale) override;

private:
    QCoro::Task<EncodableValue> call(QString method, EncodableValue args = {});
    // An empty answer becomes false; an answer of another kind than a flag throws.
    QCoro::Task<bool> callForFlag(QString method, EncodableValue args = {});

    // Not owned. It clears itself when the host is destroyed, and call checks it before use.
    QPointer<PluginHost> host_;
};

}  // namespace zv
