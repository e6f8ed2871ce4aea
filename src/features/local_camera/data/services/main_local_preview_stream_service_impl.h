#pragma once

#include <qcoro/qcorotask.h>

#include "features/local_camera/data/datasources/quorbel_device_datasource.h"
#include "features/local_camera/domain/services/local_camera_main_session_store.h"
#include "features/local_camera/domain/services/local_camera_stream_policy.h"
#include "features/local_camera/domain/services/main_local_preview_stream_service.h"
#include "features/local_camera/domain/services/streaming/local_camera_stream_orchestrator.h"
#include "features/video_texture/domain/services/video_texture_registry.h"

namespace zv {

// Puts the main preview's stream together: the texture keyed by the device path, the camera's
// format and SDK streaming, the frame mode and the caller's sinks, run by the orchestrator. Keeps
// no state of its own.
class MainLocalPreviewStreamServiceImpl final : public MainLocalPreviewStreamService {
public:
    MainLocalPreviewStreamServiceImpl(LocalCameraMainSessionStore& store, QuorbelDeviceDatasource& gateway,
                                      VideoTextureRegistry& textures,
                                      LocalCameraStreamOrchestrator& orchestrator,
                                      const LocalCameraStreamPolicy& policy);

    QCoro::Task<StartedMainLocalPreviewStream> start(SinkBuilder sinkBuilder,
                                                     QString expectedDevicePath) override;
    QCoro::Task<> stop(QString devicePath, LocalCameraStreamStopReason reason) override;

    // Whether stopping for this reason also ends the SDK's streaming. Releases and failures leave
    // the SDK alone: the handle is going away or no longer answers.
    static bool stopsSdkStreaming(LocalCameraStreamStopReason reason);

private:
    LocalCameraMainSessionStore& store_;
    QuorbelDeviceDatasource& gateway_;
    VideoTextureRegistry& textures_;
    LocalCameraStreamOrchestrator& orchestrator_;
    const LocalCameraStreamPolicy& policy_;
};

}  // namespace zv
