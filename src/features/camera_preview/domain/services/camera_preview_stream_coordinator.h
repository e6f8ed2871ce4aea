#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/camera_preview/domain/entities/camera_preview_target.h"
#include "features/camera_preview/domain/entities/started_camera_preview_stream.h"
#include "features/camera_preview/domain/usecases/start_main_local_preview_stream_usecase.h"
#include "features/camera_preview/domain/usecases/stop_main_local_preview_stream_usecase.h"
#include "features/local_camera/domain/entities/streaming/local_camera_stream_stop_reason.h"

namespace zv {

class BralixEntity;
class StartStreamingSessionUseCase;
class StopStreamingSessionUseCase;

// Starts and stops the stream of a preview target: a local camera through the main local stream,
// a Bralix camera through its own RTSP session. Adds no handling of failures: they reach the
// caller as the failing step raised them.
class CameraPreviewStreamCoordinator {
public:
    struct Collaborators {
        // Made for this coordinator alone.
        std::unique_ptr<StartMainLocalPreviewStreamUseCase> startLocal;
        std::unique_ptr<StopMainLocalPreviewStreamUseCase> stopLocal;
        // Borrowed for the life of the coordinator.
        StartStreamingSessionUseCase* startBralix = nullptr;
        StopStreamingSessionUseCase* stopBralix = nullptr;
        // The record of the camera's device state, or none.
        std::function<std::optional<BralixEntity>(const QString& ip)> bralixDevice;
        // The camera's selected AI model, or none.
        std::function<std::optional<QString>(const QString& ip)> bralixAiModelId;
        // Stores a changed record in the camera's device state.
        std::function<void(const BralixEntity& device)> syncBralixDevice;
        // Whether an AI model is loaded when a stream starts.
        std::function<bool()> loadAiModelOnStreaming;
    };

    explicit CameraPreviewStreamCoordinator(Collaborators collaborators);
    virtual ~CameraPreviewStreamCoordinator();

    virtual QCoro::Task<StartedCameraPreviewStream> start(CameraPreviewTarget target);
    virtual QCoro::Task<void> stop(CameraPreviewTarget target, LocalCameraStreamStopReason reason);

private:
    static QCoro::Task<StartedCameraPreviewStream> startLocal(const StartMainLocalPreviewStreamUseCase* use,
                                                              LocalCameraPreviewTarget target);
    static QCoro::Task<StartedCameraPreviewStream> startBralix(const Collaborators* use,
                                                               BralixPreviewTarget target);
    static QCoro::Task<void> stopBralix(const Collaborators* use, BralixPreviewTarget target);

    Collaborators use_;
};

}  // namespace zv
