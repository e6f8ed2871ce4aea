#pragma once

#include <qcoro/qcorotask.h>

#include "features/capture_tools/domain/entities/snapshot_request.h"
#include "features/local_camera/domain/entities/streaming/local_camera_stream_key.h"

namespace zv {

// One-shot capture of the next frame of a running preview stream.
class MainPreviewSnapshotService {
public:
    virtual ~MainPreviewSnapshotService() = default;
    // Throws CaptureToolException (and its kinds) when the snapshot cannot be taken.
    virtual QCoro::Task<SnapshotResult> captureNextFrame(SnapshotRequest request,
                                                         LocalCameraStreamKey key) = 0;
};

}  // namespace zv
