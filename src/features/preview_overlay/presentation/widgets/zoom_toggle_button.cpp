/*
 * Wraps an SVG toggle button in a tooltip and keeps it in step with two states, zoom and
 * streaming. Control runs in a loop: a press asks the zoom notifier to switch, and its state
 * change comes back through refresh(), which derives the button's look and press handler anew.
 */
#include "features/preview_overlay/presentation/widgets/zoom_toggle_button.h"

#include <QHBoxLayout>

#include "core/di/provider_container.h"
#include "features/preview_overlay/presentation/providers/preview_overlay_stream_status.h"
#include "features/preview_overlay/presentation/providers/zoom_notifier.h"
#include "presentation/widgets/buttons/interactive_button.h"
#include "presentation/widgets/buttons/shared/button_factory.h"
#include "presentation/widgets/common/custom_hover_tooltip.h"

namespace zv {

ZoomToggleButton::ZoomToggleButton(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      zoom_(container.readShared(zoomProvider)),
      hover_(container.readShared(zoomIndicatorHoverProvider)),
      status_(container.readShared(previewOverlayStreamStatusProvider)) {
    setObjectName(QStringLiteral("ZoomToggleButton"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ButtonSvgToggleOptions options;
    options.onHovered = [zoom = zoom_.get(), hover = hover_.get()](bool hovered) {
        // Hover changes are passed on only while zoom is on; with zoom off the pointer leaves the
        // shared hover state untouched.
        if (zoom->state().isEnabled) hover->setHovered(hovered);
    };
    button_ = ButtonFactory::createSvgToggleButton(false, QStringLiteral("zoom"), {},
                                                   QStringLiteral("zoom_selected"), options);
    button_->setObjectName(QStringLiteral("zoom-toggle"));
    button_->setAccessibleName(QStringLiteral("Zoom"));
    CustomHoverTooltipParams tip;
    tip.message = QStringLiteral("Zoom");
    tip.child = button_;
    tip.placement = CustomHoverTooltipPlacement::belowCenter;
    layout->addWidget(new CustomHoverTooltip(std::move(tip)));
    zoom_->listen(this, [this](const auto&, const auto&) { refresh(); });
    status_->listen(this, [this](const auto&, const auto&) { refresh(); });
    // The button was created unselected and without regard to streaming, so the current states
    // must be applied once before the first notification.
    refresh();
}

void ZoomToggleButton::refresh() {
    // Starts from a copy of the present parameters, so those not set below carry over unchanged.
    // The press handler is removed as well as the button disabled while nothing streams.
    InteractiveButtonParams params = button_->params();
    const bool streaming = status_->state().isStreaming;
    params.isSelected = zoom_->state().isEnabled;
    params.isDisabled = !streaming;
    if (streaming) {
        params.onPressed = [zoom = zoom_.get()](bool selected) { zoom->setEnabled(selected); };
    } else {
        params.onPressed = {};
    }
    button_->setParams(std::move(params));
}

}  // namespace zv
