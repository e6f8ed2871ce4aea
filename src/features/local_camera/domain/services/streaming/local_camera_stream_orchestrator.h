#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "features/local_camera/domain/entities/local_camera_stream_request.h"
#include "features/local_camera/domain/services/streaming/local_camera_frame_sink.h"
#include "features/local_camera/domain/services/streaming/local_camera_stream_frame_access_controller.h"

namespace zv {

// Starts and stops local camera streams: at most one per key.
class LocalCameraStreamOrchestrator : public LocalCameraStreamFrameAccessController {
public:
    // Stops the key's stream first; completes when the worker runs and every sink had onStart.
    // The caller must not change the sinks while the stream runs.
    virtual QCoro::Task<> start(LocalCameraStreamRequest request, LocalCameraFrameSinkList sinks) = 0;
    virtual QCoro::Task<> stop(LocalCameraStreamKey key) = 0;
    virtual QCoro::Task<> stopAll() = 0;
    // Every key whose device path or id equals the text.
    virtual QCoro::Task<> stopByDevicePath(QString devicePath) = 0;
    virtual bool isStreaming(const LocalCameraStreamKey& key) const = 0;
    virtual QCoro::Task<> dispose() = 0;
};

}  // namespace zv
