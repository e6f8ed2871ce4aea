#pragma once

#include <cstdint>
#include <optional>

#include <QString>

namespace zv {

// The largest frame a local camera stream accepts. An SDK that reports a format of 70000 x 70000
// would otherwise make every buffer on the road (the SDK's, the texture, the conversions) gigabytes
// large before a single frame arrives, so such a format is refused before anything is allocated.
struct LocalCameraFrameBounds {
    static constexpr std::int64_t kMaxSidePixels = 16384;
    static constexpr std::int64_t kMaxFrameBytes = std::int64_t{512} * 1024 * 1024;

    // Bytes of one frame of the SDK pixel format (MJPG and unknown codes as decoded RGBA, 4 bytes
    // a pixel), for sides within kMaxSidePixels.
    static std::int64_t frameBytes(std::int64_t width, std::int64_t height, std::int64_t pixelFormat);

    // Why a frame of this size cannot be streamed ("Frame size 70000 x 70000 is too large to
    // stream: at most 16384 pixels a side and 512 MiB a frame"), or nothing when it can.
    static std::optional<QString> refusal(std::int64_t width, std::int64_t height, std::int64_t pixelFormat);
};

}  // namespace zv
