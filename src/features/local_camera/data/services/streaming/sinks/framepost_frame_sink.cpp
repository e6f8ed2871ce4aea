/*
 * Uploads the frames of started streams under the camera id taken from the request that onStart
 * stored. Regular frames go by address through the video output, DMA frames by a duplicated
 * descriptor through the upload function. An exception from either path leaves onFrame and reaches
 * whoever awaits it.
 */
#include "features/local_camera/data/services/streaming/sinks/framepost_frame_sink.h"

#include "core/errors/app_errors.h"
#include "core/utils/app_logger.h"
#include "features/local_camera/data/services/streaming/sinks/dma_fd_duplicate.h"
#include "framepost/framepost.h"

namespace zv {

FramepostFrameSink::FramepostFrameSink(VideoFrameOutput& output, DmaUpload dmaUpload)
    : output_(output), dmaUpload_(std::move(dmaUpload)) {
    // Calling an empty std::function throws, so the default is filled in here and upload() can
    // call it without a check.
    if (!dmaUpload_) {
        dmaUpload_ = [](int cameraId, int fd, int width, int height, int pixelFormat) {
            Framepost::uploadFrameDMABufferForCamera(cameraId, fd, width, height, pixelFormat);
        };
    }
}

QCoro::Task<> FramepostFrameSink::onStart(const LocalCameraStreamSession& session) {
    requests_.insert_or_assign(session.key, session.request);
    co_return;
}

QCoro::Task<> FramepostFrameSink::onStop(const LocalCameraStreamSession& session) {
    requests_.erase(session.key);
    co_return;
}

QCoro::Task<> FramepostFrameSink::onError(const LocalCameraStreamErrorEvent&) { co_return; }

QCoro::Task<> FramepostFrameSink::onFrame(const LocalCameraFramePacket& packet) {
    upload(packet);
    co_return;
}

void FramepostFrameSink::upload(const LocalCameraFramePacket& packet) {
    const auto found = requests_.find(packet.key());
    // Before onStart and after onStop there is no camera id to upload under; the frame is skipped
    // and its lease left untouched.
    if (found == requests_.end()) return;
    const int cameraId = int(found->second.cameraId);
    const int width = int(packet.width());
    const int height = int(packet.height());
    const int format = int(packet.format());

    // A packet that is neither regular nor DMA falls through both branches and uploads nothing.
    if (const auto* regular = dynamic_cast<const LocalCameraRegularFramePacket*>(&packet)) {
        LocalCameraNativeBufferLease& lease = regular->bufferLease();
        try {
            lease.consumeAddress([&](std::int64_t address, std::int64_t size) {
                output_.uploadNativeFrame(std::uintptr_t(address), int(size), cameraId, width, height,
                                          format);
            });
        } catch (const std::exception& e) {
            // Gives the buffer back if the failure came before it was consumed; the rethrow below
            // still lets the caller see the failure.
            lease.releaseIfUnconsumed();
            devLogError(QStringLiteral("Failed to upload regular frame"),
                        QStringLiteral("FramepostFrameSink"), errorText(e));
            throw;
        }
    } else if (const auto* dma = dynamic_cast<const LocalCameraDmaFramePacket*>(&packet)) {
        // The plug-in takes over the descriptor it is handed: it gets a duplicate, and the
        // original goes back to the SDK once the upload has read the frame. A throw leaves the
        // original to the orchestrator's release.
        LocalCameraDmaFdLease& lease = dma->fdLease();
        // The duplicate is made as an argument of the upload, so when duplication throws, the
        // upload does not run and the release below is skipped.
        lease.borrowFd(
            [&](std::int64_t fd) { dmaUpload_(cameraId, duplicateDmaFd(fd), width, height, format); });
        lease.releaseIfUnconsumed();
    }
}

}  // namespace zv
