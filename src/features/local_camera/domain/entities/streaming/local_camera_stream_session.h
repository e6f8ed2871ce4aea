#pragma once

#include <QDateTime>

#include "features/local_camera/domain/entities/local_camera_stream_request.h"

namespace zv {

// One running stream as the sinks see it.
struct LocalCameraStreamSession {
    LocalCameraStreamKey key;
    LocalCameraStreamRequest request;
    QDateTime startedAt;

    bool operator==(const LocalCameraStreamSession& o) const {
        return key == o.key && request == o.request && startedAt == o.startedAt;
    }
    bool operator!=(const LocalCameraStreamSession& o) const { return !(*this == o); }
};

}  // namespace zv
