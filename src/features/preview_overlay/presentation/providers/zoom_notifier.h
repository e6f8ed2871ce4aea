#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "features/preview_overlay/domain/entities/zoom_state.h"

namespace zv {

class EventBus;

// Digital zoom of the main local preview. The viewport reports scale, pan and picture size;
// everything drawn for zoom is computed from those.
class ZoomNotifier : public StateNotifier<ZoomState> {
public:
    explicit ZoomNotifier(EventBus& bus);

    // Switching off goes back to 100 % with no pan; the picture size is kept.
    void setEnabled(bool enabled);
    // Clamped to 1 ... 10.
    void setScale(double scale);
    void setPanOffset(QPointF offset);
    void setViewportSize(QSizeF size);

private:
    EventBus& bus_;
};

// Whether the pointer rests on the zoom toggle while zoom is on.
class ZoomIndicatorHoverNotifier : public StateNotifier<bool> {
public:
    ZoomIndicatorHoverNotifier() : StateNotifier<bool>(false) {}
    void setHovered(bool hovered) { setState(hovered); }
};

std::unique_ptr<ZoomNotifier> createZoomNotifier(ProviderContainer& c);

// One zoom for the life of the application. It switches itself off when the preview stops streaming.
inline const Provider<ZoomNotifier> zoomProvider{createZoomNotifier, "zoomProvider"};

inline const Provider<ZoomIndicatorHoverNotifier> zoomIndicatorHoverProvider{
    [](ProviderContainer&) { return std::make_unique<ZoomIndicatorHoverNotifier>(); },
    "zoomIndicatorHoverProvider"};

}  // namespace zv
