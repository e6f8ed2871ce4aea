#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QString>

#include <qcoro/qcorofwd.h>

#include "features/camera_preview/domain/entities/camera_preview_target.h"
#include "features/local_camera/domain/services/streaming/local_camera_frame_sink.h"

namespace zv {

class MainLocalPreviewStreamService;

// Starts the main local stream with the main preview's sinks. What the sinks report reaches the
// callbacks under the stream's device path, never under the slot key the sinks work with.
class StartMainLocalPreviewStreamUseCase {
public:
    using SinkBuilder = std::function<LocalCameraFrameSinkList(
        bool enableSoftwareRendering, std::function<QCoro::Task<void>(int, int)> onError,
        std::function<void(int, double)> onFrameStats,
        std::function<QCoro::Task<void>(int, QByteArray, int, int, int, double)> onSoftwareFrame)>;
    using OnFrameRate = std::function<void(QString devicePath, double fps)>;
    // Awaited by the stream before it goes on.
    using OnFatalError = std::function<QCoro::Task<void>(QString devicePath, int errorCode)>;
    using OnSoftwareFrame = std::function<void(QString devicePath, QByteArray bytes, int width, int height,
                                               int format, double fps)>;

    StartMainLocalPreviewStreamUseCase(MainLocalPreviewStreamService& service, SinkBuilder buildSinks,
                                       OnFrameRate onFrameRate, OnFatalError onFatalError,
                                       OnSoftwareFrame onSoftwareFrame);

    QCoro::Task<LocalCameraPreviewTarget> call(QString devicePath) const;

private:
    MainLocalPreviewStreamService& service_;
    SinkBuilder buildSinks_;
    OnFrameRate onFrameRate_;
    OnFatalError onFatalError_;
    OnSoftwareFrame onSoftwareFrame_;
};

}  // namespace zv
