/*
 * Shows a camera's overlay controls on pointer activity and hides them through a timer that each
 * enter or real move restarts; leaving stops that timer and hides them at once. Both paths write
 * the state through copyWith, which also decides what happens to the remembered pointer position.
 * Views get their notifier by key, and the map holds weak references, so it finds a notifier again
 * without keeping it alive.
 */
#include "features/camera_preview/presentation/providers/camera_overlay_notifier.h"

namespace zv {

CameraOverlayState CameraOverlayState::copyWith(bool visible, std::optional<QPointF> position,
                                                bool clearLastMousePosition) const {
    CameraOverlayState next = *this;
    next.controlsVisible = visible;
    // Clearing wins over a position passed along with it. With neither, the old position stays, as
    // when the timer hides the controls.
    if (clearLastMousePosition) {
        next.lastMousePosition.reset();
    } else if (position) {
        next.lastMousePosition = position;
    }
    return next;
}

CameraOverlayNotifier::CameraOverlayNotifier(std::unique_ptr<PreviewTimer> timer)
    : StateNotifier<CameraOverlayState>(CameraOverlayState{}), timer_(std::move(timer)) {}

CameraOverlayNotifier::~CameraOverlayNotifier() {
    if (timer_) timer_->stop();
}

void CameraOverlayNotifier::onMouseEnter(QPointF position) {
    setState(state().copyWith(true, position));
    resetOverlayTimer();
}

void CameraOverlayNotifier::onMouseMove(QPointF position) {
    // The timer's hide keeps the last position, so a repeated event from a resting pointer does
    // not bring the controls back. After an exit the position is empty and the next move counts
    // wherever it lands.
    if (state().lastMousePosition == position) return;
    setState(state().copyWith(true, position));
    resetOverlayTimer();
}

void CameraOverlayNotifier::onMouseExit() {
    timer_->stop();
    setState(state().copyWith(false, std::nullopt, true));
}

void CameraOverlayNotifier::resetOverlayTimer() {
    timer_->stop();
    // The timer belongs to this notifier and stops with it, so a firing always finds it in use.
    timer_->start(kHideDelayMs, [this] { setState(state().copyWith(false)); });
}

std::shared_ptr<CameraOverlayNotifier> CameraOverlayNotifiers::watch(const QString& key) {
    // Entries of closed views are dropped here, for all keys, so the map does not grow with each
    // key once shown.
    for (auto it = live_.begin(); it != live_.end();) {
        it = it->second.expired() ? live_.erase(it) : std::next(it);
    }
    // For a new key this inserts an empty weak pointer, whose lock gives null; the entry is filled
    // below.
    if (auto found = live_[key].lock()) return found;
    auto made = std::make_shared<CameraOverlayNotifier>(timerFactory_());
    live_[key] = made;
    return made;
}

bool CameraOverlayNotifiers::isAlive(const QString& key) const {
    const auto it = live_.find(key);
    return it != live_.end() && !it->second.expired();
}

}  // namespace zv
