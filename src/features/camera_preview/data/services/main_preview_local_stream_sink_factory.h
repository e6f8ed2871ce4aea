#pragma once

#include <functional>
#include <memory>

#include <QByteArray>

#include <qcoro/qcorofwd.h>

#include "features/local_camera/domain/services/streaming/local_camera_frame_sink.h"

namespace zv {

class VideoFrameOutput;

// Builds the sink list of one start of the main preview's local stream. The snapshot, recording
// and focus sinks are single instances shared by every start; the others are new for each.
class MainPreviewLocalStreamSinkFactory {
public:
    using OnError = std::function<QCoro::Task<void>(int slotKey, int errorCode)>;
    using OnFrameStats = std::function<void(int slotKey, double fps)>;
    using OnSoftwareFrame = std::function<QCoro::Task<void>(int slotKey, QByteArray bytes, int width,
                                                            int height, int format, double fps)>;

    // A null snapshot, recording or focus sink is left out of the list; the rest keep their order.
    MainPreviewLocalStreamSinkFactory(std::shared_ptr<LocalCameraFrameSink> snapshotSink,
                                      std::shared_ptr<LocalCameraFrameSink> recordingSink,
                                      std::shared_ptr<VideoFrameOutput> videoFrameOutput,
                                      std::shared_ptr<LocalCameraFrameSink> focusSink = nullptr);

    // In the order every frame passes them: diagnostic, focus, snapshot, recording, then the sink
    // that consumes the frame (software render or texture upload), then the callback sink, which
    // needs no pixels.
    LocalCameraFrameSinkList build(bool enableSoftwareRendering, OnError onError, OnFrameStats onFrameStats,
                                   OnSoftwareFrame onSoftwareFrame) const;

private:
    // shared: every stream's sink list holds these three
    std::shared_ptr<LocalCameraFrameSink> snapshotSink_;
    std::shared_ptr<LocalCameraFrameSink> recordingSink_;
    std::shared_ptr<LocalCameraFrameSink> focusSink_;
    // shared: the texture upload sink of each stream takes a share
    std::shared_ptr<VideoFrameOutput> videoFrameOutput_;
};

}  // namespace zv
