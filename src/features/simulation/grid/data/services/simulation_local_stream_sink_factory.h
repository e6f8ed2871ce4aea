#pragma once

#include <functional>

#include <QByteArray>

#include <qcoro/qcorofwd.h>

#include "features/local_camera/domain/services/streaming/local_camera_frame_sink.h"

namespace zv {

class VideoFrameOutput;

// Builds the sink list of one local slot stream. The slot key the sinks pass is the slot index.
class SimulationLocalStreamSinkFactory {
public:
    // Awaited by the stream before it goes on, so a slot's error handling can stop the stream.
    using OnError = std::function<QCoro::Task<void>(int slotKey, int errorCode)>;
    using OnFrameStats = std::function<void(int slotKey, double fps)>;
    using OnSoftwareFrame = std::function<QCoro::Task<void>(int slotKey, QByteArray bytes, int width,
                                                            int height, int format, double fps)>;

    // The output is borrowed; it lives for the run.
    explicit SimulationLocalStreamSinkFactory(VideoFrameOutput& videoFrameOutput)
        : videoFrameOutput_(videoFrameOutput) {}

    // Diagnostic, then the sink that consumes the frame (software render or texture upload), then
    // the callback sink, which needs no pixels.
    LocalCameraFrameSinkList build(bool enableSoftwareRendering, OnError onError, OnFrameStats onFrameStats,
                                   OnSoftwareFrame onSoftwareFrame) const;

private:
    VideoFrameOutput& videoFrameOutput_;
};

}  // namespace zv
