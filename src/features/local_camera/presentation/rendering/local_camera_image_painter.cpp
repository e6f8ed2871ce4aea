/*
 * Places the frame held by the painter in the middle of the given area and draws the whole of it
 * there, scaled by the stored aspect mode.
 */
#include "features/local_camera/presentation/rendering/local_camera_image_painter.h"

#include <QPainter>

namespace zv {

QRectF LocalCameraImagePainter::destination(const QSize& imageSize, const QSize& area,
                                            Qt::AspectRatioMode fit) {
    const QSizeF fitted = QSizeF(imageSize).scaled(QSizeF(area), fit);
    // A 640x480 image in an 800x480 area under KeepAspectRatio stays 640x480 and starts at (80,
    // 0).
    return QRectF(QPointF((area.width() - fitted.width()) / 2.0, (area.height() - fitted.height()) / 2.0),
                  fitted);
}

void LocalCameraImagePainter::paint(QPainter& canvas, const QSize& size) const {
    if (!image_ || image_->isNull()) {
        canvas.fillRect(QRect(QPoint(0, 0), size), Qt::black);
        return;
    }
    canvas.drawImage(destination(image_->size(), size, fit_), *image_, QRectF(image_->rect()));
}

bool LocalCameraImagePainter::shouldRepaint(const LocalCameraImagePainter& old) const {
    if (image_.has_value() != old.image_.has_value()) return true;
    // Both painters are empty here, so nothing changed.
    if (!image_) return false;
    return image_->cacheKey() != old.image_->cacheKey();
}

}  // namespace zv
