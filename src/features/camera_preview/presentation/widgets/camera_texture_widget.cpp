/*
 * Draws a local camera's picture fitted into a preview box and lets the pointer zoom and pan it.
 * New inputs and changes in the grid, zoom and software frame states lead to rebuild, which sizes
 * the widget, chooses the picture and lays out the layers. Pointer events change scale_ and
 * translation_ directly, then lay out and report them to the zoom state. An outer widget creates
 * this view for streaming, deletes it afterwards and centres it in the box.
 */
#include "features/camera_preview/presentation/widgets/camera_texture_widget.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include "core/di/provider_container.h"
#include "core/utils/app_logger.h"
#include "embedder/plugin_host_provider.h"
#include "embedder/texture_view.h"
#include "features/camera_preview/presentation/providers/main_preview_software_rendering_frames_notifier.h"
#include "features/focus_assist/presentation/widgets/focus_metric_overlay.h"
#include "features/local_camera/presentation/widgets/software_rendered_camera.h"
#include "features/preview_overlay/presentation/providers/grid_notifier.h"
#include "features/preview_overlay/presentation/providers/zoom_notifier.h"
#include "features/preview_overlay/presentation/widgets/grid_overlay.h"
#include "features/video_texture/di/video_texture_providers.h"

namespace zv {

namespace {

const QString kCameraTextureTag = QStringLiteral("CameraTextureWidget");
// One wheel notch is taken as 53 scrolled pixels, and 200 scrolled pixels scale by e.
constexpr double kWheelPixelsPerNotch = 53.0;
constexpr double kScrollToScaleFactor = 200.0;

}  // namespace

// The !(x > 0) tests reject NaN as well as zero and negative sides. A 1920x1080 frame in an
// 800x600 box has aspect 1.78 against 1.33, so width limits it and the result is 800x450; a
// 640x480 frame in an 800x400 box is limited by height, to about 533x400.
QSizeF fitPictureIntoBox(double frameWidth, double frameHeight, const QSizeF& box) {
    // A zero side would divide by zero: nothing to fit, so an empty picture.
    if (!(frameWidth > 0) || !(frameHeight > 0) || !(box.width() > 0) || !(box.height() > 0)) return {0, 0};
    const double aspect = frameWidth / frameHeight;
    if (aspect > box.width() / box.height()) return {box.width(), box.width() / aspect};
    return {box.height() * aspect, box.height()};
}

CameraTextureWidget::CameraTextureWidget(ProviderContainer& container, LocalCameraPreviewTarget target,
                                         QSizeF previewBox, ScaleChanged onScaleChanged, QWidget* parent)
    : QWidget(parent),
      container_(container),
      target_(std::move(target)),
      previewBox_(previewBox),
      onScaleChanged_(std::move(onScaleChanged)),
      zoom_(container.read(zoomProvider)) {
    setObjectName(QStringLiteral("CameraTextureWidget"));
    layers_ = new QWidget(this);
    layers_->setObjectName(QStringLiteral("camera-texture-layers"));
    // The layers let the mouse through, so wheel and drag positions arrive in this widget's own
    // coordinates, not in those of layers that move and grow with the zoom.
    layers_->setAttribute(Qt::WA_TransparentForMouseEvents);
    grid_ = new GridOverlay(GridType::off, 0, 0, layers_);
    grid_->setAttribute(Qt::WA_TransparentForMouseEvents);
    focus_ = new FocusMetricOverlay(container, layers_);
    focus_->setAttribute(Qt::WA_TransparentForMouseEvents);

    container.read(gridProvider).listen(this, [this](const auto&, const auto&) { rebuild(); });
    zoom_.listen(this, [this](const auto&, const auto&) { rebuild(); });
    rebuild();
}

CameraTextureWidget::~CameraTextureWidget() = default;

void CameraTextureWidget::setInputs(LocalCameraPreviewTarget target, QSizeF previewBox) {
    target_ = std::move(target);
    previewBox_ = previewBox;
    rebuild();
}

QTransform CameraTextureWidget::transformation() const {
    return QTransform::fromTranslate(translation_.x(), translation_.y()).scale(scale_, scale_);
}

QImage CameraTextureWidget::currentFrame() const {
    if (const TextureView* view = textureView()) return view->lastFrame();
    if (const SoftwareRenderedCamera* view = softwareView()) return view->image().value_or(QImage());
    return {};
}

TextureView* CameraTextureWidget::textureView() const { return qobject_cast<TextureView*>(picture_.data()); }

SoftwareRenderedCamera* CameraTextureWidget::softwareView() const {
    return qobject_cast<SoftwareRenderedCamera*>(picture_.data());
}

bool CameraTextureWidget::zoomOn() const { return zoom_.state().isEnabled; }

void CameraTextureWidget::rebuild() {
    const bool software = container_.read(isMainPreviewSoftwareRenderingProvider);
    pictureSize_ = fitPictureIntoBox(target_.width, target_.height, previewBox_);
    setFixedSize(pictureSize_.toSize());

    const bool on = zoomOn();
    // Only the step from off to on pushes the scale kept in scale_ into the zoom state. The write
    // waits for the event loop because rebuild also runs from the zoom listener, and writing there
    // would change the state during its own notification.
    if (on && !zoomWasOn_) {
        QTimer::singleShot(0, this, [this] {
            if (scale_ != zoom_.state().scale) zoom_.setScale(scale_);
        });
    }
    zoomWasOn_ = on;

    showPicture(software);

    const GridState& grid = container_.read(gridProvider).state();
    grid_->setVisible(grid.isEnabled);

    if (on) {
        const QSizeF shown = pictureSize_;
        QTimer::singleShot(0, this, [this, shown] { zoom_.setViewportSize(shown); });
    }
    placeLayers();
}

void CameraTextureWidget::showPicture(bool software) {
    if (software) {
        // Rebuild runs again for each frame change, so without this check every pass would add
        // another listener.
        if (!frame_) {
            frame_ = &container_.read(mainPreviewSoftwareRenderingFrameProvider, target_.devicePath);
            frame_->listen(this, [this](const auto&, const auto&) { rebuild(); });
        }
        const auto frame = frame_->state();
        if (!frame) {
            devLogInfo(QStringLiteral("No frame data available for software rendering"), kCameraTextureTag);
            setPicture(nullptr);
            return;
        }
        // softwareView gives null when the present picture is a texture, so a switch of rendering
        // mode goes on to build a new widget, while a further frame only updates the existing one.
        if (auto* view = softwareView()) {
            view->setFrame(frame->bytes, frame->width, frame->height, frame->format);
            return;
        }
        auto* view = new SoftwareRenderedCamera(frame->bytes, frame->width, frame->height, frame->format);
        view->setObjectName(QStringLiteral("camera-preview-software"));
        setPicture(view);
        return;
    }
    const auto textureId = container_.read(videoTextureRegistryProvider).textureIdFor(target_.devicePath);
    if (!textureId) {
        devLogInfo(QStringLiteral("No texture available"), kCameraTextureTag);
        setPicture(nullptr);
        return;
    }
    if (auto* view = textureView()) {
        view->setTextureId(*textureId);
        return;
    }
    auto* view = new TextureView(container_.read(pluginHostProvider).textures(), *textureId);
    view->setObjectName(QStringLiteral("camera-preview-texture"));
    setPicture(view);
}

void CameraTextureWidget::setPicture(QWidget* picture) {
    // Deleting the old picture also clears the QPointer. The new one joins layers_ after the grid
    // and focus meter, so it is lowered beneath them, and it needs an explicit show because its
    // parent may already be visible.
    if (picture_ && picture_ != picture) delete picture_.data();
    picture_ = picture;
    if (!picture) return;
    picture->setParent(layers_);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture->lower();
    picture->show();
}

// With zoom off the layers sit at the origin at scale 1, but scale_ and translation_ keep their
// values. With it on, an 800x450 picture at scale 2 and offset (-100, -50) gives layers_ a
// 1600x900 rectangle at that offset, and this widget clips the rest.
void CameraTextureWidget::placeLayers() {
    const bool on = zoomOn();
    if (on) clampTranslation();
    const double scale = on ? scale_ : 1.0;
    const QPointF origin = on ? translation_ : QPointF(0, 0);
    const QSizeF size = pictureSize_ * scale;
    const QRect geometry = QRectF(origin, size).toAlignedRect();
    layers_->setGeometry(geometry);
    const QRect inside(QPoint(0, 0), geometry.size());
    if (picture_) picture_->setGeometry(inside);
    const GridType type = container_.read(gridProvider).state().gridType;
    grid_->setGrid(type, inside.width(), inside.height());
    grid_->setGeometry(inside);
    focus_->setGeometry(inside);
    grid_->raise();
    focus_->raise();
}

// For a width of 800 at scale 2, x may run from -800 to 0: 50 becomes 0 and -900 becomes -800.
// std::min keeps the lower bound at or below 0, as std::clamp requires.
void CameraTextureWidget::clampTranslation() {
    // The scaled picture always covers the view: no margin beyond its edges.
    const double minX = pictureSize_.width() - pictureSize_.width() * scale_;
    const double minY = pictureSize_.height() - pictureSize_.height() * scale_;
    translation_.setX(std::clamp(translation_.x(), std::min(minX, 0.0), 0.0));
    translation_.setY(std::clamp(translation_.y(), std::min(minY, 0.0), 0.0));
}

// From scale 1 with no offset, factor 2 at (200, 100) gives the offset (-200, -100), and the point
// stays put: 200 * 2 - 200 = 200. The offset is derived from the limited scale, so turning the
// wheel further at a limit does not shift the picture.
void CameraTextureWidget::scaleAbout(QPointF focal, double factor) {
    const double next = std::clamp(scale_ * factor, kMinScale, kMaxScale);
    // The picture point under the pointer stays under it.
    const QPointF content = (focal - translation_) / scale_;
    scale_ = next;
    translation_ = focal - content * scale_;
    clampTranslation();
}

void CameraTextureWidget::panBy(QPointF delta) {
    translation_ += delta;
    clampTranslation();
}

void CameraTextureWidget::updateZoomFromTransformation() {
    placeLayers();
    // scale_ and translation_ are final before the zoom state hears of them, so a rebuild set off
    // by its listener lays out the same values.
    if (onScaleChanged_) onScaleChanged_(scale_);
    zoom_.setPanOffset(translation_);
}

void CameraTextureWidget::wheelEvent(QWheelEvent* event) {
    if (!zoomOn() || pictureSize_.isEmpty()) {
        event->ignore();
        return;
    }
    // A trackpad gesture can begin or end with an empty pixel delta; testing the phase too keeps
    // such events from being taken for a wheel.
    const bool trackpad = event->phase() != Qt::NoScrollPhase || !event->pixelDelta().isNull();
    if (trackpad) {
        // A trackpad's scrolling pans; only a wheel scales.
        panBy(QPointF(event->pixelDelta()));
    } else {
        // angleDelta counts 120 per notch, so one notch up gives a factor of exp(53 / 200), about
        // 1.30, and one down about 0.77.
        const double pixels = event->angleDelta().y() / 120.0 * kWheelPixelsPerNotch;
        scaleAbout(event->position(), std::exp(pixels / kScrollToScaleFactor));
    }
    updateZoomFromTransformation();
    event->accept();
}

void CameraTextureWidget::mousePressEvent(QMouseEvent* event) {
    if (!zoomOn() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    dragFrom_ = event->position();
    event->accept();
}

void CameraTextureWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!dragFrom_ || !(event->buttons() & Qt::LeftButton) || !zoomOn()) {
        event->ignore();
        return;
    }
    const QPointF delta = event->position() - *dragFrom_;
    // Each move pans by the step since the last one, so the anchor must advance or earlier
    // movement would be added again.
    dragFrom_ = event->position();
    panBy(delta);
    updateZoomFromTransformation();
    event->accept();
}

void CameraTextureWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragFrom_) {
        event->ignore();
        return;
    }
    dragFrom_.reset();
    event->accept();
}

// ---------------------------------------------------------------------------------------------

LocalCameraTexture::LocalCameraTexture(ProviderContainer& container, LocalCameraPreviewTarget target,
                                       QSizeF previewBox, bool isStreaming, QWidget* parent)
    : QWidget(parent),
      container_(container),
      target_(std::move(target)),
      previewBox_(previewBox),
      isStreaming_(isStreaming) {
    setObjectName(QStringLiteral("LocalCameraTexture"));
    apply();
}

void LocalCameraTexture::setInputs(LocalCameraPreviewTarget target, QSizeF previewBox, bool isStreaming) {
    target_ = std::move(target);
    previewBox_ = previewBox;
    isStreaming_ = isStreaming;
    apply();
}

void LocalCameraTexture::apply() {
    setFixedSize(previewBox_.toSize());
    if (!isStreaming_) {
        // This drops the view's scale and offset too, so the next stream starts unzoomed. The
        // QPointer becomes null by itself, which the check below relies on.
        delete picture_.data();
        return;
    }
    if (picture_) {
        picture_->setInputs(target_, previewBox_);
    } else {
        ZoomNotifier* zoom = &container_.read(zoomProvider);
        picture_ = new CameraTextureWidget(
            container_, target_, previewBox_, [zoom](double scale) { zoom->setScale(scale); }, this);
        picture_->show();
    }
    // Read after the inputs are applied, since they decide the fitted size. An 800x450 picture in
    // an 800x600 box moves to (0, 75).
    const QSizeF shown = picture_->pictureSize();
    picture_->move(
        QPointF((previewBox_.width() - shown.width()) / 2, (previewBox_.height() - shown.height()) / 2)
            .toPoint());
}

}  // namespace zv
