#pragma once

#include <functional>
#include <memory>

#include <qcoro/qcorofwd.h>

#include "features/camera_preview/domain/entities/preview_command_result.h"
#include "features/camera_preview/domain/entities/started_camera_preview_stream.h"
#include "features/camera_preview/presentation/state/camera_preview_state.h"
#include "features/local_camera/domain/entities/streaming/local_camera_stream_stop_reason.h"

namespace zv {

class CameraPreviewStreamCoordinator;

// Runs one start or stop of the main preview's stream and drops its outcome when a target change
// overtook it while the coordinator worked: every start, stop and camera change advances the
// operation generation, and an operation counts only while its generation is the latest and the
// preview still shows the same camera.
class MainPreviewStreamController {
public:
    using ReadState = std::function<CameraPreviewState()>;
    using WriteState = std::function<void(const CameraPreviewState&)>;

    MainPreviewStreamController(CameraPreviewStreamCoordinator& coordinator, ReadState readState,
                                WriteState writeState, std::function<void()> onStreamingStarted);
    ~MainPreviewStreamController();
    MainPreviewStreamController(const MainPreviewStreamController&) = delete;
    MainPreviewStreamController& operator=(const MainPreviewStreamController&) = delete;

    QCoro::Task<PreviewCommandResult> start(bool allowWhileLoading);
    QCoro::Task<PreviewCommandResult> stop(bool keepLoading, LocalCameraStreamStopReason reason);

    // Makes every start or stop still in flight stale.
    int nextOperationGeneration() { return ++operationGeneration_; }
    int operationGeneration() const { return operationGeneration_; }

private:
    bool isCurrentOperation(int generation, const CameraPreviewTarget& target) const;
    // Failures are only logged.
    static QCoro::Task<void> stopStaleStartedStream(CameraPreviewStreamCoordinator* coordinator,
                                                    StartedCameraPreviewStream started);

    CameraPreviewStreamCoordinator& coordinator_;
    ReadState readState_;
    WriteState writeState_;
    std::function<void()> onStreamingStarted_;
    int operationGeneration_ = 0;
    // Lets an operation that resumes after the controller is gone return without touching it.
    // shared: with every operation under way
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zv
