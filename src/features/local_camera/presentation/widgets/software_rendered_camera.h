#pragma once

#include <optional>

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "features/local_camera/domain/entities/local_camera_image_format.h"
#include "features/local_camera/presentation/rendering/local_camera_frame_decoder.h"
#include "features/local_camera/presentation/rendering/local_camera_image_painter.h"

class QTimer;

namespace zv {

// Shows the latest decoded frame of a software-rendered stream. The owner hands every new frame
// in with setFrame; a frame that arrives while the previous one is still decoding is not shown.
class SoftwareRenderedCamera : public QWidget {
    Q_OBJECT

public:
    // The decoder must outlive the view (the shared instance does).
    SoftwareRenderedCamera(QByteArray frameData, int width, int height, LocalCameraImageFormat format,
                           Qt::AspectRatioMode fit = Qt::KeepAspectRatio,
                           std::optional<QSize> size = std::nullopt,
                           const LocalCameraFrameDecoder& decoder = LocalCameraFrameDecoder::instance(),
                           QWidget* parent = nullptr);
    ~SoftwareRenderedCamera() override;

    // Converts when the byte object, the size or the format differ from the previous frame.
    void setFrame(QByteArray frameData, int width, int height, LocalCameraImageFormat format);

    const std::optional<QImage>& image() const { return painter_.image(); }
    bool converting() const { return converting_; }

    QSize sizeHint() const override;

signals:
    // A newly decoded frame is on show.
    void imageChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void convert();
    void finishConversion(const LocalCameraFrameDecodeResult& result);
    void conversionFailed(const QString& error);
    void paintProgress(QPainter& painter) const;
    static QCoro::Task<> runConversion(QPointer<SoftwareRenderedCamera> self,
                                       const LocalCameraFrameDecoder* decoder, QByteArray frameData,
                                       int width, int height, LocalCameraImageFormat format);

    const LocalCameraFrameDecoder& decoder_;
    QByteArray frameData_;
    int width_;
    int height_;
    LocalCameraImageFormat format_;
    Qt::AspectRatioMode fit_;
    std::optional<QSize> size_;
    LocalCameraImagePainter painter_;
    bool converting_ = false;
    QTimer* spinTimer_;  // child
    int spinAngle_ = 0;
};

}  // namespace zv
