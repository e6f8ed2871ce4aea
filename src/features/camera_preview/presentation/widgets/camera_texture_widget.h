#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QTransform>
#include <QWidget>

#include "features/camera_preview/domain/entities/camera_preview_target.h"

namespace zv {

class FocusMetricOverlay;
class GridOverlay;
class MainPreviewSoftwareRenderingFrameNotifier;
class ProviderContainer;
class SoftwareRenderedCamera;
class TextureView;
class ZoomNotifier;

// The frame's aspect ratio fitted into the box; empty when either has a side that is not positive.
QSizeF fitPictureIntoBox(double frameWidth, double frameHeight, const QSizeF& box);

// The local camera's picture: its texture (or, with software rendering, its latest frame) fitted
// into the preview box, the composition grid and the focus meter over it, and, while zoom is on, a
// pan-and-zoom view: the wheel scales about the pointer, a drag pans, the scale stays within 1 to 10
// and the picture always covers the view.
class CameraTextureWidget : public QWidget {
    Q_OBJECT
public:
    using ScaleChanged = std::function<void(double)>;

    static constexpr double kMinScale = 1.0;
    static constexpr double kMaxScale = 10.0;

    CameraTextureWidget(ProviderContainer& container, LocalCameraPreviewTarget target, QSizeF previewBox,
                        ScaleChanged onScaleChanged, QWidget* parent = nullptr);
    ~CameraTextureWidget() override;

    void setInputs(LocalCameraPreviewTarget target, QSizeF previewBox);

    QSizeF pictureSize() const { return pictureSize_; }
    // Maps the picture's layers into the view: a uniform scale and a translation.
    QTransform transformation() const;
    // The frame now shown, full size; null while there is none.
    QImage currentFrame() const;
    // Null while nothing is shown.
    TextureView* textureView() const;
    SoftwareRenderedCamera* softwareView() const;
    GridOverlay* grid() const { return grid_; }
    FocusMetricOverlay* focusOverlay() const { return focus_; }
    // The picture, grid and focus meter, moved and sized by the transformation.
    QWidget* layers() const { return layers_; }

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void rebuild();
    void showPicture(bool software);
    void setPicture(QWidget* picture);
    void placeLayers();
    bool zoomOn() const;
    void scaleAbout(QPointF focal, double factor);
    void panBy(QPointF delta);
    void clampTranslation();
    void updateZoomFromTransformation();

    ProviderContainer& container_;
    LocalCameraPreviewTarget target_;
    QSizeF previewBox_;
    ScaleChanged onScaleChanged_;
    ZoomNotifier& zoom_;
    // The device's frame, once software rendering needs it.
    MainPreviewSoftwareRenderingFrameNotifier* frame_ = nullptr;
    QSizeF pictureSize_;
    bool zoomWasOn_ = false;
    double scale_ = 1.0;
    QPointF translation_{0, 0};
    std::optional<QPointF> dragFrom_;
    QWidget* layers_ = nullptr;
    QPointer<QWidget> picture_;
    GridOverlay* grid_ = nullptr;
    FocusMetricOverlay* focus_ = nullptr;
};

// The local camera's picture while it streams; nothing otherwise. The zoom scale it reports goes to
// the zoom state.
class LocalCameraTexture : public QWidget {
    Q_OBJECT
public:
    LocalCameraTexture(ProviderContainer& container, LocalCameraPreviewTarget target, QSizeF previewBox,
                       bool isStreaming, QWidget* parent = nullptr);

    void setInputs(LocalCameraPreviewTarget target, QSizeF previewBox, bool isStreaming);
    // Null while not streaming.
    CameraTextureWidget* picture() const { return picture_; }

private:
    void apply();

    ProviderContainer& container_;
    LocalCameraPreviewTarget target_;
    QSizeF previewBox_;
    bool isStreaming_ = false;
    QPointer<CameraTextureWidget> picture_;
};

}  // namespace zv
