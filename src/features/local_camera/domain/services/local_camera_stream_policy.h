#pragma once

#include <functional>

#include <QString>

#include "features/local_camera/domain/entities/local_camera.h"
#include "features/local_camera/domain/services/streaming/local_camera_dma_stream_policy.h"

namespace zv {

// How one stream start runs.
struct LocalCameraStreamExecutionPlan {
    bool enableSoftwareRendering = false;
    bool preferDmaBuffer = false;

    bool operator==(const LocalCameraStreamExecutionPlan&) const = default;
};

// Chooses software rendering and the frame mode of a stream from the environment, the camera's
// kind and the board. Reads the environment at every resolve, so a changed variable takes effect
// at the next stream start.
class LocalCameraStreamPolicy {
public:
    // Qt's OpenGL switch to the software rasteriser; only "1" turns it on here.
    static constexpr const char* kSoftwareRenderingVariable = "LIBGL_ALWAYS_SOFTWARE";

    // embeddedBuild tells the embedded build (default: the running executable's path says so);
    // the file at compatiblePath names the board and is read only when the answer depends on it.
    explicit LocalCameraStreamPolicy(
        std::function<bool()> embeddedBuild = {},
        QString compatiblePath = QString::fromLatin1(LocalCameraDmaStreamPolicy::kDeviceTreeCompatiblePath));

    LocalCameraStreamExecutionPlan resolve(const PreparedLocalCamera& camera) const;

private:
    std::function<bool()> embeddedBuild_;
    QString compatiblePath_;
};

}  // namespace zv
