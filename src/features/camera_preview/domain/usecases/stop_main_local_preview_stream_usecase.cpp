#include "features/camera_preview/domain/usecases/stop_main_local_preview_stream_usecase.h"

#include <utility>

#include <qcoro/qcorotask.h>

#include "features/local_camera/domain/services/main_local_preview_stream_service.h"

namespace zv {

StopMainLocalPreviewStreamUseCase::StopMainLocalPreviewStreamUseCase(MainLocalPreviewStreamService& service,
                                                                     ClearDevice clearSoftwareFrame)
    : service_(service), clearSoftwareFrame_(std::move(clearSoftwareFrame)) {}

QCoro::Task<> StopMainLocalPreviewStreamUseCase::call(QString devicePath,
                                                      LocalCameraStreamStopReason reason) const {
    // Copies: the use case is held by the coordinator for the life of the run, but nothing here
    // needs it after the await.
    const ClearDevice clear = clearSoftwareFrame_;
    QCoro::Task<> stopping = service_.stop(devicePath, reason);
    co_await std::move(stopping);
    if (clear) clear(devicePath);
}

}  // namespace zv
