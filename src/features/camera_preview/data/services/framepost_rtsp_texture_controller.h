#pragma once

#include <map>

#include "features/camera_preview/domain/services/bralix_rtsp_texture_controller.h"

namespace zv {

class VideoTextureRegistry;

// Textures from the video texture registry, RTSP decoding by the video output plug-in.
//
// Views of one texture key share its camera id, and the plug-in plays one stream per camera id: a
// newer view's start replaces an older view's stream there. So a stop reaches the plug-in only once
// every start sent for the camera id has been stopped; otherwise an older view that cleans up late
// would end the newer view's picture.
class FramepostRtspTextureController : public BralixRtspTextureController {
public:
    explicit FramepostRtspTextureController(VideoTextureRegistry& registry) : registry_(registry) {}

    QCoro::Task<BralixRtspTextureReservation> reserveTexture(QString textureKey, int width,
                                                             int height) override;
    QCoro::Task<> startStream(int cameraId, QString rtspUrl, int width, int height) override;
    QCoro::Task<> stopStream(int cameraId) override;
    void releaseTexture(const QString& textureKey) override;

private:
    VideoTextureRegistry& registry_;
    // Starts sent per camera id and not stopped yet.
    std::map<int, int> outstandingStarts_;
};

}  // namespace zv
