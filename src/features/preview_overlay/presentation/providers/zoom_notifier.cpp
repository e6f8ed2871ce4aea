/*
 * Keeps the zoom state of the preview: each setter copies the state, changes its part and stores
 * it back. Switching zoom on or off is also published on the event bus, while scale, pan and
 * viewport changes reach just the state's listeners. The factory ties the notifier to the stream
 * status so that zoom ends with streaming.
 */
#include "features/preview_overlay/presentation/providers/zoom_notifier.h"

#include <algorithm>

#include "core/di/core_providers.h"
#include "core/events/event_bus.h"
#include "core/utils/app_logger.h"
#include "features/preview_overlay/domain/events/preview_overlay_events.h"
#include "features/preview_overlay/presentation/providers/preview_overlay_stream_status.h"

namespace zv {

namespace {
const QString kZoomLogTag = QStringLiteral("ZoomProvider");
}

ZoomNotifier::ZoomNotifier(EventBus& bus) : StateNotifier(ZoomState{}), bus_(bus) {}

void ZoomNotifier::setEnabled(bool enabled) {
    // Repeated requests stop here, so switching off when streaming ends publishes nothing if zoom
    // was already off.
    if (state().isEnabled == enabled) return;
    ZoomState next = state();
    next.isEnabled = enabled;
    if (enabled) {
        setState(next);
        devLogInfo(QStringLiteral("Zoom enabled"), kZoomLogTag);
    } else {
        next.scale = ZoomState::kMinScale;
        next.panOffset = QPointF(0, 0);
        setState(next);
        devLogInfo(QStringLiteral("Zoom disabled, reset to 100%"), kZoomLogTag);
    }
    bus_.publish(std::make_shared<PreviewZoomEnabledChangedEvent>(enabled));
}

void ZoomNotifier::setScale(double scale) {
    const double clamped = std::clamp(scale, ZoomState::kMinScale, ZoomState::kMaxScale);
    // Compared after clamping, so a request beyond the maximum while already at the maximum causes
    // no state change and no log line.
    if (clamped == state().scale) return;
    ZoomState next = state();
    next.scale = clamped;
    setState(next);
    devLogInfo(
        QStringLiteral("Zoom scale updated: ") + QString::number(state().zoomPercentage()) + QLatin1Char('%'),
        kZoomLogTag);
}

void ZoomNotifier::setPanOffset(QPointF offset) {
    ZoomState next = state();
    next.panOffset = offset;
    setState(next);
}

void ZoomNotifier::setViewportSize(QSizeF size) {
    ZoomState next = state();
    next.viewportSize = size;
    setState(next);
}

std::unique_ptr<ZoomNotifier> createZoomNotifier(ProviderContainer& c) {
    auto zoom = std::make_unique<ZoomNotifier>(c.read(eventBusProvider));
    // The notifier is passed as the listener's owner, which bounds the raw pointer captured below
    // to its lifetime.
    switchOffWhenStreamingStops(c.read(previewOverlayStreamStatusProvider), zoom.get(),
                                [z = zoom.get()] { z->setEnabled(false); });
    return zoom;
}

}  // namespace zv
