#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QWidget>

class QTimer;

namespace zv {

class ProviderContainer;
class ZoomNotifier;

// The curved zoom bar at the bottom centre of the viewport: 27 dots along an arc, filled up to the
// current scale, "1x" and "10x" at the ends, and a round marker with the scale. It lies over the
// whole viewport and lets every pointer event through; it draws nothing unless zoom is on and it is
// visible.
class ZoomIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBottomGap = 16;

    explicit ZoomIndicator(ProviderContainer& container, QWidget* parent = nullptr);

    void setIndicatorVisible(bool visible);
    bool isShowing() const;
    // The 250 x 70 bar in this widget's coordinates.
    QRectF barRect() const;
    // In bar coordinates.
    QRectF markerRect() const;
    QColor markerColor() const;
    QString markerText() const;
    // Dot i's colour, i = 0 ... 26.
    std::vector<QColor> dotColors() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ZoomNotifier& zoom_;
    bool visible_ = false;
    QColor accent_;
    QColor primary_;
    double paintedPosition_ = -1;
};

// The focus navigator at the lower right of the viewport: the whole frame reduced to 240 wide (a
// thumbnail of the current picture when a source gives one), the part outside the view dimmed and
// the part now visible outlined in the accent colour. Nothing unless zoom is on and magnifies, it
// is visible and the picture size is known.
class FocusIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEdgeGap = 16;
    // The thumbnail follows the picture at this pace; it needs no more.
    static constexpr int kThumbnailRefreshMs = 200;

    // The picture now shown, full size; a null image while there is none.
    using ThumbnailSource = std::function<QImage()>;

    explicit FocusIndicator(ProviderContainer& container, QWidget* parent = nullptr);

    void setIndicatorVisible(bool visible);
    void setThumbnailSource(ThumbnailSource source);
    bool isShowing() const;
    // The navigator's frame in this widget's coordinates; empty when nothing shows.
    QRectF frameRect() const;
    // The visible part in navigator coordinates; empty when nothing shows.
    QRectF visibleRect() const;
    // The thumbnail drawn last, at the navigator's size; null when there was no picture.
    const QImage& thumbnail() const { return thumbnail_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void followShowing();
    void takeThumbnail(const QSize& size);

    ZoomNotifier& zoom_;
    bool visible_ = false;
    QColor accent_;
    ThumbnailSource source_;
    QTimer* refresh_;
    QImage thumbnail_;
    qint64 thumbnailKey_ = 0;
};

}  // namespace zv
