/*
 * Works out the bytes of one raw frame and words the refusal of a size beyond the limits.
 * refusal() tests the signs first, then the sides, and only then asks frameBytes() for the byte
 * count, so the multiplication there runs on bounded sides.
 */
#include "features/local_camera/domain/services/streaming/local_camera_frame_bounds.h"

#include <limits>

#include "media_frames/pixel_formats.h"

namespace zv {

std::int64_t LocalCameraFrameBounds::frameBytes(std::int64_t width, std::int64_t height,
                                                std::int64_t pixelFormat) {
    // media::rawFrameSize takes ints, so the 64-bit values are checked before they are cast.
    const bool fits = pixelFormat >= std::numeric_limits<int>::min() &&
                      pixelFormat <= std::numeric_limits<int>::max() && width > 0 && height > 0 &&
                      width <= kMaxSidePixels && height <= kMaxSidePixels;
    const std::size_t raw = fits ? media::rawFrameSize(static_cast<int>(pixelFormat), static_cast<int>(width),
                                                       static_cast<int>(height))
                                 : 0;
    // A raw size of 0 selects the RGBA fallback: 1920 x 1080 gives 8294400 bytes.
    return raw != 0 ? static_cast<std::int64_t>(raw) : width * height * 4;
}

std::optional<QString> LocalCameraFrameBounds::refusal(std::int64_t width, std::int64_t height,
                                                       std::int64_t pixelFormat) {
    const QString size = QStringLiteral("Frame size %1 x %2").arg(width).arg(height);
    if (width <= 0 || height <= 0) return size + QStringLiteral(" is not a frame size");
    // 16384 x 16384 at 4 bytes a pixel passes the side test but is 1 GiB, so it is refused.
    if (width > kMaxSidePixels || height > kMaxSidePixels ||
        frameBytes(width, height, pixelFormat) > kMaxFrameBytes) {
        return size + QStringLiteral(" is too large to stream: at most %1 pixels a side and %2 MiB a frame")
                          .arg(kMaxSidePixels)
                          .arg(kMaxFrameBytes / (1024 * 1024));
    }
    return std::nullopt;
}

}  // namespace zv
