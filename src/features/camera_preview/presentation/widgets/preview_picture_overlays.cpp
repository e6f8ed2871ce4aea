/*
 * Keeps a transparent stack of layers aligned with the picture that the preview shows. Every
 * trigger, whether a resize of the picture area or a change in the preview, grid, zoom or hover
 * state, ends in one refresh that reads all the states afresh, so the order in which they change
 * does not matter. The refresh first works out the picture's rectangle, and the grid, the focus
 * layer and the zoom viewport report all depend on it.
 */
#include "features/camera_preview/presentation/widgets/preview_picture_overlays.h"

#include <QEvent>
#include <QTimer>

#include "core/di/provider_container.h"
#include "features/camera_preview/di/providers/camera_preview_providers.h"
#include "features/camera_preview/presentation/providers/camera_preview_notifier.h"
#include "features/focus_assist/presentation/widgets/focus_metric_overlay.h"
#include "features/preview_overlay/presentation/providers/grid_notifier.h"
#include "features/preview_overlay/presentation/providers/zoom_notifier.h"
#include "features/preview_overlay/presentation/widgets/grid_overlay.h"
#include "features/preview_overlay/presentation/widgets/zoom_indicator.h"

namespace zv {

namespace {

// The frame's aspect ratio fitted into the area.
QRectF fittedPicture(const QSizeF& area, int frameWidth, int frameHeight) {
    // Without a usable frame size the whole area counts as the picture, which also keeps the
    // divisions below from meeting a zero. Otherwise a 1920x1080 frame in an 800x600 area is wider
    // than the area (1.78 against 1.33), so it becomes 800x450 at (0, 75); a 640x480 frame in
    // 1000x600 becomes 800x600 at (100, 0).
    if (frameWidth <= 0 || frameHeight <= 0 || area.isEmpty()) return QRectF(QPointF(0, 0), area);
    const double aspect = static_cast<double>(frameWidth) / frameHeight;
    QSizeF size;
    if (aspect > area.width() / area.height()) {
        size = QSizeF(area.width(), area.width() / aspect);
    } else {
        size = QSizeF(area.height() * aspect, area.height());
    }
    return {QPointF((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size};
}

}  // namespace

PreviewPictureOverlays::PreviewPictureOverlays(ProviderContainer& container, QWidget* pictureArea)
    : QWidget(pictureArea), container_(container) {
    setObjectName(QStringLiteral("camera-preview-overlays"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // Siblings created later lie higher, so the zoom bar and the navigator cover the grid and the
    // focus layer.
    grid_ = new GridOverlay(GridType::off, 0, 0, this);
    focus_ = new FocusMetricOverlay(container, this);
    zoomIndicator_ = new ZoomIndicator(container, this);
    navigator_ = new FocusIndicator(container, this);
    pictureArea->installEventFilter(this);
    setGeometry(pictureArea->rect());

    // Despite its name this refreshes immediately, inside the notification.
    const auto later = [this] { refresh(); };
    container.read(cameraPreviewNotifierProvider).listen(this, [later](const auto&, const auto&) {
        later();
    });
    container.read(gridProvider).listen(this, [later](const auto&, const auto&) { later(); });
    container.read(zoomProvider).listen(this, [later](const auto&, const auto&) { later(); });
    container.read(zoomIndicatorHoverProvider).listen(this, [later](bool, bool) { later(); });
    refresh();
}

bool PreviewPictureOverlays::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        refresh();
    }
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded) {
        // A picture view added later (the software-rendered one) must stay under the layers.
        QTimer::singleShot(0, this, [this] { raise(); });
    }
    // The area's events are only observed here and go on to the area as usual.
    return QWidget::eventFilter(watched, event);
}

void PreviewPictureOverlays::refresh() {
    const CameraPreviewState& preview = container_.read(cameraPreviewNotifierProvider).state();
    const auto* local = preview.target ? std::get_if<LocalCameraPreviewTarget>(&*preview.target) : nullptr;
    const bool showsLocalPicture = local && preview.isStreaming;
    // An empty rectangle stands for "no local picture" and gives the grid and the focus layer no
    // size.
    picture_ = showsLocalPicture ? fittedPicture(QSizeF(size()), local->width, local->height) : QRectF();

    const GridState& grid = container_.read(gridProvider).state();
    const bool gridShown = showsLocalPicture && grid.isEnabled && grid.gridType != GridType::off;
    // The grid draws from its own origin, so it gets the picture's size here and its offset by the
    // move below.
    grid_->setGrid(gridShown ? grid.gridType : GridType::off, picture_.width(), picture_.height());
    grid_->move(picture_.topLeft().toPoint());
    grid_->setVisible(gridShown);

    focus_->setGeometry(picture_.toRect());
    focus_->setVisible(showsLocalPicture);

    auto& zoom = container_.read(zoomProvider);
    // Hovering brings up both indicators even while zoom is off, and neither depends on a local
    // stream.
    const bool indicators = zoom.state().isEnabled || container_.read(zoomIndicatorHoverProvider).state();
    zoomIndicator_->setGeometry(rect());
    navigator_->setGeometry(rect());
    zoomIndicator_->setIndicatorVisible(indicators);
    navigator_->setIndicatorVisible(indicators);
    if (zoom.state().isEnabled && showsLocalPicture) {
        // The viewport's report of the displayed picture, after this frame.
        const QSizeF shown = picture_.size();
        // The size is copied now, since picture_ may have changed by the time the timer fires. The
        // delay also keeps this from changing the zoom provider inside the zoom listener that may
        // have called refresh.
        QTimer::singleShot(0, this, [this, shown] { container_.read(zoomProvider).setViewportSize(shown); });
    }
    raise();
}

}  // namespace zv
