#pragma once

#include <cstdint>

#include <QString>

#include <qcoro/qcorotask.h>

namespace zv {

// The texture a Bralix RTSP view shows and the video output camera id that feeds it.
struct BralixRtspTextureReservation {
    std::int64_t textureId = 0;
    int cameraId = 0;

    bool operator==(const BralixRtspTextureReservation&) const = default;
};

// Texture and stream operations of the Bralix RTSP view. UI thread only.
class BralixRtspTextureController {
public:
    virtual ~BralixRtspTextureController() = default;

    // StateError "Failed to create Bralix RTSP texture." when the registry gives no texture.
    virtual QCoro::Task<BralixRtspTextureReservation> reserveTexture(QString textureKey, int width,
                                                                     int height) = 0;
    // Completes once the plug-in answered; its error reaches the caller.
    virtual QCoro::Task<> startStream(int cameraId, QString rtspUrl, int width, int height) = 0;
    virtual QCoro::Task<> stopStream(int cameraId) = 0;
    // One reference less; returns at once.
    virtual void releaseTexture(const QString& textureKey) = 0;
};

}  // namespace zv
