#pragma once

#include <functional>
#include <unordered_map>

#include "features/local_camera/domain/services/streaming/local_camera_frame_sink.h"
#include "features/video_texture/domain/services/video_frame_output.h"

namespace zv {

// Puts every frame on the stream's texture; the video output takes the buffer or descriptor over.
class FramepostFrameSink : public LocalCameraFrameSink {
public:
    using DmaUpload = std::function<void(int cameraId, int fd, int width, int height, int pixelFormat)>;

    // Without a DMA upload, descriptors go to the video output plug-in's direct call. The output
    // lives for the whole run.
    explicit FramepostFrameSink(VideoFrameOutput& output, DmaUpload dmaUpload = {});

    QCoro::Task<> onStart(const LocalCameraStreamSession& session) override;
    QCoro::Task<> onFrame(const LocalCameraFramePacket& packet) override;
    QCoro::Task<> onStop(const LocalCameraStreamSession& session) override;
    QCoro::Task<> onError(const LocalCameraStreamErrorEvent& event) override;
    LocalCameraFrameSinkFailurePolicy failurePolicy() const override {
        return LocalCameraFrameSinkFailurePolicy::fatal;
    }

private:
    void upload(const LocalCameraFramePacket& packet);

    VideoFrameOutput& output_;
    DmaUpload dmaUpload_;
    std::unordered_map<LocalCameraStreamKey, LocalCameraStreamRequest> requests_;
};

}  // namespace zv
