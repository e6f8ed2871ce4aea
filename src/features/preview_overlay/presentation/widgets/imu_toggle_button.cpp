/*
 * Keeps a toggle button in step with the viewer state, the stream status and the main local
 * camera. A change in any of the three runs the same refresh, which decides visibility, selection
 * and availability and rebuilds the press handler. A press only asks the viewer to toggle; the
 * selected look follows from the viewer's state.
 */
#include "features/preview_overlay/presentation/widgets/imu_toggle_button.h"

#include <QHBoxLayout>

#include "core/di/provider_container.h"
#include "features/local_camera/domain/entities/local_camera.h"
#include "features/preview_overlay/presentation/providers/imu_providers.h"
#include "features/preview_overlay/presentation/providers/imu_viewer_state_notifier.h"
#include "features/preview_overlay/presentation/providers/preview_overlay_stream_status.h"
#include "presentation/widgets/buttons/interactive_button.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"

namespace zv {

// An empty product id or firmware version counts as missing, so a USB camera with an empty id
// falls through to its name.
QString imuCameraModelText(const PreparedLocalCamera& camera) {
    if (const auto* usb = dynamic_cast<const UsbLocalCamera*>(&camera); usb && !usb->productId().isEmpty()) {
        return usb->productId();
    }
    if (const auto* mipi = dynamic_cast<const MipiLocalCamera*>(&camera);
        mipi && !mipi->mipiFirmwareVersion().isEmpty()) {
        return mipi->mipiFirmwareVersion();
    }
    return camera.name();
}

ImuToggleButton::ImuToggleButton(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      viewer_(container.readShared(imuViewerStateProvider)),
      status_(container.readShared(previewOverlayStreamStatusProvider)),
      camera_(container.readShared(imuMainLocalCameraProvider)) {
    setObjectName(QStringLiteral("ImuToggleButton"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    button_ = ButtonFactory::createIconToggleButton(false, true, {});
    button_->setObjectName(QStringLiteral("imu-toggle"));
    button_->setAccessibleName(QStringLiteral("IMU viewer"));
    CustomHoverTooltipParams tip;
    tip.message = QStringLiteral("IMU viewer");
    tip.child = button_;
    tip.placement = CustomHoverTooltipPlacement::belowCenter;
    layout->addWidget(new CustomHoverTooltip(std::move(tip)));
    viewer_->listen(this, [this](const auto&, const auto&) { refresh(); });
    status_->listen(this, [this](const auto&, const auto&) { refresh(); });
    camera_->listen(this, [this](const auto&, const auto&) { refresh(); });
    refresh();
}

void ImuToggleButton::refresh() {
    const auto& camera = camera_->state();
    // The camera may be absent, so it is tested before its capabilities are read. A true result
    // therefore also guarantees a camera for the handler below.
    offered_ = camera && camera->capabilities().supportsImu;
    // Hidden, not merely disabled: a camera without an IMU gets no toggle at all.
    if (!offered_) {
        hide();
    } else if (parentWidget()) {
        // Shown only inside a parent, since a parentless widget would open as its own window.
        show();
    }
    // Starts from the button's current parameters so that settings not touched here are kept.
    InteractiveButtonParams params = button_->params();
    const bool streaming = status_->state().isStreaming;
    params.isSelected = viewer_->state().isActive;
    params.isDisabled = !streaming || !offered_;
    if (streaming && offered_) {
        // Path and model are captured by value, so a press uses the camera seen at the last
        // refresh; a camera change replaces the handler.
        params.onPressed = [viewer = viewer_, path = camera->devicePath(),
                            model = imuCameraModelText(*camera)](bool) {
            (void)viewer->toggleViewer(path, model);
        };
    } else {
        // Drops the old handler, which still holds the path and model of an earlier camera.
        params.onPressed = {};
    }
    button_->setParams(std::move(params));
}

}  // namespace zv
