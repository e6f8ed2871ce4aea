#pragma once

#include <functional>
#include <memory>

#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/local_camera/domain/entities/streaming/local_camera_stream_stop_reason.h"

namespace zv {

class MainLocalPreviewStreamService;

// Stops the main local stream, then forgets the device's software-rendered frame (only when the
// stop succeeded).
class StopMainLocalPreviewStreamUseCase {
public:
    using ClearDevice = std::function<void(const QString& devicePath)>;

    StopMainLocalPreviewStreamUseCase(MainLocalPreviewStreamService& service, ClearDevice clearSoftwareFrame);

    QCoro::Task<void> call(QString devicePath, LocalCameraStreamStopReason reason) const;

private:
    MainLocalPreviewStreamService& service_;
    ClearDevice clearSoftwareFrame_;
};

}  // namespace zv
