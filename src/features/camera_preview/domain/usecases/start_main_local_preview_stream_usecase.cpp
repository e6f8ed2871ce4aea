/*
 * Starts the main local stream and translates what its sinks report. The service gets a builder
 * that, given the stream's context, wraps the stored callbacks in handlers of the shape the sinks
 * expect and passes them to buildSinks_. Each handler drops the sink's leading integer and puts
 * the device path in its place. Once the service has started, its answer is copied into a preview
 * target.
 */
#include "features/camera_preview/domain/usecases/start_main_local_preview_stream_usecase.h"

#include <utility>

#include <qcoro/qcorotask.h>

#include "features/local_camera/domain/services/main_local_preview_stream_service.h"

namespace zv {

namespace {

// For handlers that must return a task but have nothing to wait for.
QCoro::Task<> startUseCaseNothingToWait() { co_return; }

}  // namespace

StartMainLocalPreviewStreamUseCase::StartMainLocalPreviewStreamUseCase(MainLocalPreviewStreamService& service,
                                                                       SinkBuilder buildSinks,
                                                                       OnFrameRate onFrameRate,
                                                                       OnFatalError onFatalError,
                                                                       OnSoftwareFrame onSoftwareFrame)
    : service_(service),
      buildSinks_(std::move(buildSinks)),
      onFrameRate_(std::move(onFrameRate)),
      onFatalError_(std::move(onFatalError)),
      onSoftwareFrame_(std::move(onSoftwareFrame)) {}

QCoro::Task<LocalCameraPreviewTarget> StartMainLocalPreviewStreamUseCase::call(QString devicePath) const {
    // The builder outlives this call inside the service only until the sinks are built; everything
    // it captures is a copy.
    MainLocalPreviewStreamService::SinkBuilder sinkBuilder =
        [build = buildSinks_, onFrameRate = onFrameRate_, onFatalError = onFatalError_,
         onSoftwareFrame = onSoftwareFrame_](const MainLocalPreviewStreamSinkContext& context) {
            // Taken from the context and copied into each handler, because the handlers live on in
            // the sinks after the context reference has ended.
            const QString path = context.devicePath;
            auto onError = [onFatalError, path](int, int errorCode) -> QCoro::Task<> {
                // The three report callbacks may be empty and are checked at each report.
                // buildSinks_ is not checked and must be set.
                if (!onFatalError) return startUseCaseNothingToWait();
                return onFatalError(path, errorCode);
            };
            auto onFrameStats = [onFrameRate, path](int, double fps) {
                if (onFrameRate) onFrameRate(path, fps);
            };
            auto onFrame = [onSoftwareFrame, path](int, QByteArray bytes, int width, int height, int format,
                                                   double fps) -> QCoro::Task<> {
                // The frame callback is synchronous and takes over the bytes by move. The task
                // returned afterwards has nothing to await, so work the callback defers does not
                // hold the sink back.
                if (onSoftwareFrame) onSoftwareFrame(path, std::move(bytes), width, height, format, fps);
                return startUseCaseNothingToWait();
            };
            return build(context.softwareRendering, onError, onFrameStats, onFrame);
        };
    QCoro::Task<StartedMainLocalPreviewStream> starting = service_.start(sinkBuilder, devicePath);
    const StartedMainLocalPreviewStream started = co_await std::move(starting);
    // Size, pixel format and stream key come from the service's answer, since only the device path
    // went in. cameraType is not assigned and keeps the type's default.
    LocalCameraPreviewTarget target;
    target.id = started.id;
    target.displayName = started.cameraName;
    target.devicePath = started.devicePath;
    target.streamKey = started.streamKey;
    target.width = started.width;
    target.height = started.height;
    target.pixelFormat = started.pixelFormat;
    co_return target;
}

}  // namespace zv
