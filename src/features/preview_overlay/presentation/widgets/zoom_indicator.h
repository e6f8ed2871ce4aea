#pragma once

#include <memory>
#include <vector>

#include <QColor>
#include <QRectF>
#include <QWidget>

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
    std::shared_ptr<ZoomNotifier> zoom_;
    bool visible_ = false;
    QColor accent_;
    QColor primary_;
    double paintedPosition_ = -1;
};

// The focus navigator at the lower right of the viewport: the whole frame reduced to 240 wide and
// the part now visible in the accent colour. Nothing unless zoom is on, it is visible and the
// picture size is known.
class FocusIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEdgeGap = 16;

    explicit FocusIndicator(ProviderContainer& container, QWidget* parent = nullptr);

    void setIndicatorVisible(bool visible);
    bool isShowing() const;
    // The navigator's frame in this widget's coordinates; empty when nothing shows.
    QRectF frameRect() const;
    // The visible part in navigator coordinates; empty when nothing shows.
    QRectF visibleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<ZoomNotifier> zoom_;
    bool visible_ = false;
    QColor accent_;
};

}  // namespace zv
