#pragma once

#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "features/cross_feature_camera/domain/entities/camera_type.h"
#include "features/local_camera/domain/entities/streaming/local_camera_stream_stop_reason.h"
#include "features/main_camera/domain/services/main_camera_lifecycle_guard.h"

namespace zv {

// How the camera selection stops the main preview before the main camera changes. Called inside
// the lifecycle guard with the run's token.
class MainCameraSelectionHandoff {
public:
    virtual ~MainCameraSelectionHandoff() = default;
    // Completes once the preview of the camera being replaced has stopped; fails when it cannot
    // stop it. Without a camera type there is nothing to stop.
    virtual QCoro::Task<void> stopActivePreviewBeforeSelectionChange(std::optional<CameraType> cameraType,
                                                                     std::optional<QString> bralixIp,
                                                                     std::optional<QString> localDevicePath,
                                                                     MainCameraLifecycleOwnership ownership,
                                                                     LocalCameraStreamStopReason reason) = 0;
};

}  // namespace zv
