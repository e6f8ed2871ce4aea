#pragma once

#include <functional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "features/local_camera/domain/entities/main_local_preview_stream.h"
#include "features/local_camera/domain/entities/streaming/local_camera_stream_stop_reason.h"
#include "features/local_camera/domain/services/streaming/local_camera_frame_sink.h"

namespace zv {

// Starts and stops the stream of the camera held by the main session store.
class MainLocalPreviewStreamService {
public:
    // Builds a fresh, ordered sink list for one stream start.
    using SinkBuilder = std::function<LocalCameraFrameSinkList(const MainLocalPreviewStreamSinkContext&)>;

    virtual ~MainLocalPreviewStreamService() = default;

    // StateError when no main session is selected, when it holds another camera than
    // expectedDevicePath, or when its camera has no selected format. A stream already running for
    // the device is described again without touching anything.
    virtual QCoro::Task<StartedMainLocalPreviewStream> start(SinkBuilder sinkBuilder,
                                                             QString expectedDevicePath) = 0;
    // Always gives the device's texture reference back; rethrows the first failure after that.
    virtual QCoro::Task<> stop(QString devicePath, LocalCameraStreamStopReason reason) = 0;
};

}  // namespace zv
