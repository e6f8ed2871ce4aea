#pragma once

#include <qcoro/qcorotask.h>

#include "features/local_camera/domain/entities/streaming/local_camera_stream_key.h"

namespace zv {

// What capture sinks may ask of a running stream.
class LocalCameraStreamFrameAccessController {
public:
    virtual ~LocalCameraStreamFrameAccessController() = default;

    // Restarts the stream in the other frame mode; answers the previous preference.
    virtual QCoro::Task<bool> setPreferDmaBuffer(LocalCameraStreamKey key, bool prefer) = 0;
    // One CPU-readable frame. StateError when the key does not stream.
    virtual void requestRegularFrame(const LocalCameraStreamKey& key) = 0;
};

}  // namespace zv
