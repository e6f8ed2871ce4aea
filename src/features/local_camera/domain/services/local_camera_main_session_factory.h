#pragma once

#include <qcoro/qcorotask.h>

#include "features/local_camera/domain/entities/local_camera_descriptor.h"
#include "features/local_camera/domain/entities/local_camera_session.h"
#include "features/local_camera/domain/entities/streaming/local_camera_stream_stop_reason.h"

namespace zv {

// Opens and prepares the main camera, and releases it again. Callers serialise acquire and
// release in the main camera lifecycle guard.
class LocalCameraMainSessionFactory {
public:
    virtual ~LocalCameraMainSessionFactory() = default;
    // Fails with a LocalCameraException, or with initDevice's own failure. A failed acquire
    // leaves no camera open.
    virtual QCoro::Task<MainLocalCameraSession> acquireMainSession(LocalCameraDescriptor descriptor) = 0;
    // Fails only when stopping the camera's streams fails (the handle then stays open).
    virtual QCoro::Task<> releaseMainSession(LocalCameraSession session,
                                             LocalCameraStreamStopReason reason) = 0;
};

}  // namespace zv
