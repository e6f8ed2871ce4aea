#pragma once

#include <cstdint>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

namespace zv {

// What an acquire hands out: the texture to show and the video output camera id that feeds it
// (frame uploads and RTSP streams address the texture by that id).
struct VideoTextureReservation {
    std::int64_t textureId = 0;
    int cameraId = 0;

    bool operator==(const VideoTextureReservation&) const = default;
};

// Textures handed out by consumer key with reference counts. A texture is never destroyed during
// the run: released to zero, it waits for the same key to come back.
class VideoTextureRegistry {
public:
    virtual ~VideoTextureRegistry() = default;

    // Nothing when the texture could not be created (logged, never thrown).
    virtual QCoro::Task<std::optional<VideoTextureReservation>> acquire(QString consumerKey, int width,
                                                                        int height) = 0;
    virtual void release(const QString& consumerKey) = 0;
    // The texture the key holds now; orphans are not reported.
    virtual std::optional<std::int64_t> textureIdFor(const QString& consumerKey) const = 0;
    // Forgets every texture and camera id.
    virtual QCoro::Task<> cleanupAll() = 0;
};

}  // namespace zv
