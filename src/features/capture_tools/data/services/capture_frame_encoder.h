#pragma once

#include <cstdint>

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include "features/capture_tools/domain/entities/capture_media_formats.h"

namespace zv {

class Clipwright;
class Stillgrab;

// The bridge to the media plug-ins: the image plug-in encodes a frame into a new file in its own
// download folder; the recording plug-in takes frames of the running recording. Holds no state
// of its own.
class CaptureFrameEncoder {
public:
    // Without the recording plug-in, the recording calls throw StateError.
    explicit CaptureFrameEncoder(Stillgrab& stillgrab, Clipwright* clipwright = nullptr)
        : stillgrab_(stillgrab), clipwright_(clipwright) {}

    QCoro::Task<QString> downloadDirectory() const;
    // Sets the format, then encodes a private copy of the bytes. Throws CaptureToolException with
    // the plug-in's answer as code.
    void encodeSnapshot(const QByteArray& bytes, int width, int height, int pixelFormat,
                        SavedImageFormat imageFormat) const;

    // The recording plug-in's answer, 0 for success (0 FFV1, 1 H.264).
    int setVideoEncodingPreference(VideoEncodeType type) const;
    // Hands one frame, borrowed for the call, to the running recording. Throws
    // CaptureToolException "Failed to add frame to recording." with the plug-in's answer as code.
    void addRecordingFrameFromPointer(std::int64_t address, std::int64_t size, int width, int height,
                                      int pixelFormat) const;

private:
    Stillgrab& stillgrab_;
    Clipwright* clipwright_;
};

}  // namespace zv
