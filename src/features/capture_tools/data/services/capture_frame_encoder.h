#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include "features/capture_tools/domain/entities/capture_media_formats.h"

namespace zv {

class Stillgrab;

// The bridge to the image plug-in: it encodes a frame into a new file in the plug-in's own
// download folder. Holds no state of its own.
class CaptureFrameEncoder {
public:
    explicit CaptureFrameEncoder(std::shared_ptr<Stillgrab> stillgrab) : stillgrab_(std::move(stillgrab)) {}

    QCoro::Task<QString> downloadDirectory() const;
    // Sets the format, then encodes a private copy of the bytes. Throws CaptureToolException with
    // the plug-in's answer as code.
    void encodeSnapshot(const QByteArray& bytes, int width, int height, int pixelFormat,
                        SavedImageFormat imageFormat) const;

private:
    std::shared_ptr<Stillgrab> stillgrab_;
};

}  // namespace zv
