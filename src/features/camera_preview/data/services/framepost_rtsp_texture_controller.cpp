/*
 * Reserves textures from the registry by key and has Framepost decode RTSP streams by camera id. A
 * reservation yields the camera id that start and stop then take; release goes by the key alone
 * and leaves the start counts untouched.
 */
#include "features/camera_preview/data/services/framepost_rtsp_texture_controller.h"

#include "core/errors/app_errors.h"
#include "features/video_texture/domain/services/video_texture_registry.h"
#include "framepost/framepost.h"

namespace zv {

namespace {

// A free coroutine, so its frame keeps the registry pointer and its own key, not the controller;
// the registry must outlive the wait.
QCoro::Task<BralixRtspTextureReservation> reserveFrom(VideoTextureRegistry* registry, QString key, int width,
                                                      int height) {
    auto acquiring = registry->acquire(key, width, height);
    const std::optional<VideoTextureReservation> reservation = co_await std::move(acquiring);
    if (!reservation) throw StateError(QStringLiteral("Failed to create Bralix RTSP texture."));
    co_return BralixRtspTextureReservation{reservation->textureId, reservation->cameraId};
}

}  // namespace

QCoro::Task<BralixRtspTextureReservation> FramepostRtspTextureController::reserveTexture(QString textureKey,
                                                                                         int width,
                                                                                         int height) {
    return reserveFrom(&registry_, std::move(textureKey), width, height);
}

QCoro::Task<> FramepostRtspTextureController::startStream(int cameraId, QString rtspUrl, int width,
                                                          int height) {
    // Counted before the plug-in is asked, so a stop that comes while the start is pending already
    // finds it.
    ++outstandingStarts_[cameraId];
    return Framepost::startRtspStreamForCamera(cameraId, std::move(rtspUrl), width, height);
}

QCoro::Task<> FramepostRtspTextureController::stopStream(int cameraId) {
    auto it = outstandingStarts_.find(cameraId);
    // The test itself takes one start off: after two starts, the first stop goes from 2 to 1 and
    // returns a finished task, the second from 1 to 0 and falls through.
    if (it != outstandingStarts_.end() && --it->second > 0) {
        // A newer start of this camera id plays; its own stop ends the stream.
        return []() -> QCoro::Task<> { co_return; }();
    }
    // A stop with no counted start has nothing to erase but still reaches the plug-in.
    if (it != outstandingStarts_.end()) outstandingStarts_.erase(it);
    return Framepost::stopRtspStreamForCamera(cameraId);
}

void FramepostRtspTextureController::releaseTexture(const QString& textureKey) {
    registry_.release(textureKey);
}

}  // namespace zv
