#pragma once

#include <optional>

#include <QString>

#include "features/camera_preview/domain/entities/camera_preview_target.h"

namespace zv {

// What a start of the main preview's stream gives back.
struct StartedCameraPreviewStream {
    // The target as it runs now; it replaces the preview's target.
    CameraPreviewTarget target;
    // Only for a local camera: the path whose texture and frame rate belong to the stream.
    std::optional<QString> localTextureDevicePath{};
    // Only for a Bralix camera.
    std::optional<QString> bralixRtspUrl{};

    friend bool operator==(const StartedCameraPreviewStream&, const StartedCameraPreviewStream&) = default;
};

}  // namespace zv
