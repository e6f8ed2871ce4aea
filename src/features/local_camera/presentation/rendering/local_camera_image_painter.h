#pragma once

#include <optional>

#include <QImage>
#include <QSize>

class QPainter;

namespace zv {

// Paints the latest decoded frame fitted into the area and centred; black while there is none.
class LocalCameraImagePainter {
public:
    explicit LocalCameraImagePainter(std::optional<QImage> image = std::nullopt,
                                     Qt::AspectRatioMode fit = Qt::KeepAspectRatio)
        : image_(std::move(image)), fit_(fit) {}

    const std::optional<QImage>& image() const { return image_; }
    Qt::AspectRatioMode fit() const { return fit_; }

    void paint(QPainter& canvas, const QSize& size) const;
    // True when the old painter shows another image object (QImage copies share one cache key).
    bool shouldRepaint(const LocalCameraImagePainter& old) const;

    // Where the image lands inside an area of the given size.
    static QRectF destination(const QSize& imageSize, const QSize& area, Qt::AspectRatioMode fit);

private:
    std::optional<QImage> image_;
    Qt::AspectRatioMode fit_;
};

}  // namespace zv
