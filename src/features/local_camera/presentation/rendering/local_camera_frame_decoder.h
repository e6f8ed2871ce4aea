#pragma once

#include <exception>
#include <optional>

#include <QByteArray>
#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

#include "features/local_camera/domain/entities/local_camera_image_format.h"

namespace zv {

// One decoded frame (RGBA8888) or why it could not be decoded.
class LocalCameraFrameDecodeResult {
public:
    static LocalCameraFrameDecodeResult success(QImage image);
    static LocalCameraFrameDecodeResult failure(QString message, std::exception_ptr cause = nullptr);

    bool isSuccess() const { return success_; }
    // Null image on a failure.
    const QImage& image() const { return image_; }
    // Empty on a success.
    const QString& message() const { return message_; }
    const std::exception_ptr& cause() const { return cause_; }
    // The cause's text form, nothing without a cause.
    std::optional<QString> causeText() const;

private:
    bool success_ = false;
    QImage image_;
    QString message_;
    std::exception_ptr cause_;
};

// Turns one frame of a camera pixel format into an RGBA image. Stateless: use instance().
class LocalCameraFrameDecoder {
public:
    virtual ~LocalCameraFrameDecoder() = default;

    static const LocalCameraFrameDecoder& instance();

    // Frames with a longer side are refused before anything is computed from their size.
    static constexpr int kMaxFrameSide = 1 << 15;

    // Decodes on the thread pool and completes on the calling thread; never fails.
    virtual QCoro::Task<LocalCameraFrameDecodeResult> decode(LocalCameraImageFormat format,
                                                             QByteArray frameData, int width,
                                                             int height) const;

    // The same work on the calling thread; safe on any thread.
    static LocalCameraFrameDecodeResult decodeNow(LocalCameraImageFormat format, const QByteArray& frameData,
                                                  int width, int height);
};

}  // namespace zv
