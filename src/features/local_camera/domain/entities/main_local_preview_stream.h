#pragma once

#include <QString>

#include "features/local_camera/domain/entities/streaming/local_camera_stream_key.h"

namespace zv {

// What the main preview's sink builder is told about the stream it builds sinks for.
struct MainLocalPreviewStreamSinkContext {
    QString devicePath;
    bool softwareRendering = false;

    bool operator==(const MainLocalPreviewStreamSinkContext&) const = default;
};

// The main preview stream as it runs after a start.
struct StartedMainLocalPreviewStream {
    QString id;  // the device path
    QString devicePath;
    QString cameraName;
    LocalCameraStreamKey streamKey;
    int width = 0;
    int height = 0;
    int pixelFormat = 0;  // SDK pixel-format code of the selected format

    bool operator==(const StartedMainLocalPreviewStream&) const = default;
};

}  // namespace zv
