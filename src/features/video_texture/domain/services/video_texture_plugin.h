#pragma once

#include <cstdint>

#include <qcoro/qcorotask.h>

namespace zv {

// Makes one texture for a video output camera id and size.
class VideoTexturePlugin {
public:
    virtual ~VideoTexturePlugin() = default;
    virtual QCoro::Task<std::int64_t> createTexture(int cameraId, int width, int height) = 0;
};

}  // namespace zv
