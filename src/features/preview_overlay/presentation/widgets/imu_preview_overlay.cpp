/*
 * Creates, replaces and deletes the floating 3D panel as the stream status and viewer state
 * change. Every change goes through one refresh, which compares the wanted key with the panel's
 * object name, while an event filter on the picture area keeps the position in step. Guarded
 * pointers let both widgets disappear without leaving a dangling reference here.
 */
#include "features/preview_overlay/presentation/widgets/imu_preview_overlay.h"

#include <QEvent>

#include "core/di/provider_container.h"
#include "features/preview_overlay/presentation/providers/imu_providers.h"
#include "features/preview_overlay/presentation/providers/imu_viewer_state_notifier.h"
#include "features/preview_overlay/presentation/providers/preview_overlay_stream_status.h"
#include "features/preview_overlay/presentation/widgets/imu_3d_preview_widget.h"

namespace zv {

ImuPreviewOverlay::ImuPreviewOverlay(ProviderContainer& container, QWidget* pictureArea)
    : QObject(pictureArea),
      container_(container),
      area_(pictureArea),
      viewer_(container.read(imuViewerStateProvider)),
      status_(container.read(previewOverlayStreamStatusProvider)) {
    setObjectName(QStringLiteral("ImuPreviewOverlay"));
    pictureArea->installEventFilter(this);
    viewer_.listen(this, [this](const auto&, const auto&) { refresh(); });
    status_.listen(this, [this](const auto&, const auto&) { refresh(); });
    refresh();
}

Imu3dPreviewWidget* ImuPreviewOverlay::panel() const { return panel_.data(); }

bool ImuPreviewOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) place();
    return QObject::eventFilter(watched, event);
}

void ImuPreviewOverlay::refresh() {
    if (!area_) return;
    const PreviewOverlayStreamStatus& status = status_.state();
    const bool shown = status.isLocalTarget && status.isStreaming && viewer_.state().isActive;
    const QString key = QStringLiteral("imu-preview-") + status.devicePath;
    // Deleting clears the guarded pointer, so when only the device path changed, the code below
    // goes straight on to build the new panel.
    if (panel_ && (!shown || panel_->objectName() != key)) delete panel_.data();
    if (!shown || panel_) return;
    QWidget* host = area_->parentWidget() ? area_->parentWidget() : area_.data();
    panel_ = new Imu3dPreviewWidget(container_, host);
    panel_->setObjectName(key);
    place();
    panel_->show();
    panel_->raise();
}

void ImuPreviewOverlay::place() {
    if (!panel_ || !area_) return;
    // The area must be in the panel's parent coordinates: its own rect if it is the parent, else
    // its geometry.
    const QRect area = panel_->parentWidget() == area_ ? area_->rect() : area_->geometry();
    // QRect::bottom() is top + height - 1, hence the + 1. For an area 600 high at y = 0 and a
    // panel 290 high, y is 599 + 1 - 16 - 290 = 294.
    panel_->move(area.left() + kMargin, area.bottom() + 1 - kMargin - panel_->height());
}

}  // namespace zv
