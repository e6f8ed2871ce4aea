#pragma once

#include <memory>

#include <QRectF>
#include <QWidget>

namespace zv {

class FocusIndicator;
class FocusMetricOverlay;
class GridOverlay;
class ProviderContainer;
class ZoomIndicator;

// The layers over the preview's picture area: the grid and the focus overlay over the displayed
// local picture (the frame fitted into the area), the zoom bar and the navigator over the whole
// area. It follows the area's size, lies above the picture and lets every pointer event through.
class PreviewPictureOverlays : public QWidget {
    Q_OBJECT
public:
    PreviewPictureOverlays(ProviderContainer& container, QWidget* pictureArea);

    // The displayed picture inside the area; empty unless a local camera streams.
    QRectF pictureRect() const { return picture_; }
    GridOverlay* grid() const { return grid_; }
    FocusMetricOverlay* focus() const { return focus_; }
    ZoomIndicator* zoomIndicator() const { return zoomIndicator_; }
    FocusIndicator* navigator() const { return navigator_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    ProviderContainer& container_;
    QRectF picture_;
    GridOverlay* grid_ = nullptr;
    FocusMetricOverlay* focus_ = nullptr;
    ZoomIndicator* zoomIndicator_ = nullptr;
    FocusIndicator* navigator_ = nullptr;
};

}  // namespace zv
