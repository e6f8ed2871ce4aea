#include "features/local_camera/domain/services/streaming/local_camera_frame_bounds.h"

namespace zv {

std::int64_t LocalCameraFrameBounds::frameBytes(std::int64_t width, std::int64_t height,
                                                std::int64_t pixelFormat) {
    const std::int64_t pixels = width * height;
    switch (pixelFormat) {
        case 1:  // YUY2
        case 2:  // UYVY
        case 8:  // RGB16
            return pixels * 2;
        case 3:  // NV12
            return pixels + 2 * ((width + 1) / 2) * ((height + 1) / 2);
        case 7:  // BGR
        case 9:  // RGB
            return pixels * 3;
        default:
            return pixels * 4;
    }
}

std::optional<QString> LocalCameraFrameBounds::refusal(std::int64_t width, std::int64_t height,
                                                       std::int64_t pixelFormat) {
    const QString size = QStringLiteral("Frame size %1 x %2").arg(width).arg(height);
    if (width <= 0 || height <= 0) return size + QStringLiteral(" is not a frame size");
    if (width > kMaxSidePixels || height > kMaxSidePixels ||
        frameBytes(width, height, pixelFormat) > kMaxFrameBytes) {
        return size + QStringLiteral(" is too large to stream: at most %1 pixels a side and %2 MiB a frame")
                          .arg(kMaxSidePixels)
                          .arg(kMaxFrameBytes / (1024 * 1024));
    }
    return std::nullopt;
}

}  // namespace zv
