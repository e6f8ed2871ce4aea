#pragma once

#include <map>
#include <memory>
#include <optional>

#include <QPointF>
#include <QString>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "features/camera_preview/presentation/utils/preview_timer.h"

namespace zv {

// Whether the play/stop controls show over the picture, and where the pointer was last seen.
struct CameraOverlayState {
    bool controlsVisible = false;
    std::optional<QPointF> lastMousePosition{};

    CameraOverlayState copyWith(bool visible, std::optional<QPointF> position = std::nullopt,
                                bool clearLastMousePosition = false) const;

    friend bool operator==(const CameraOverlayState&, const CameraOverlayState&) = default;
};

// The controls over one camera's picture: shown by pointer activity, hidden 3 s after the last
// movement or at once when the pointer leaves.
class CameraOverlayNotifier : public StateNotifier<CameraOverlayState> {
public:
    static constexpr int kHideDelayMs = 3000;

    explicit CameraOverlayNotifier(std::unique_ptr<PreviewTimer> timer);
    ~CameraOverlayNotifier() override;

    void onMouseEnter(QPointF position);
    void onMouseMove(QPointF position);
    void onMouseExit();

private:
    void resetOverlayTimer();

    std::unique_ptr<PreviewTimer> timer_;
};

// One notifier per overlay key (a device path or a Bralix address), alive while a view holds a
// handle from `watch`; its timer goes with it.
class CameraOverlayNotifiers {
public:
    explicit CameraOverlayNotifiers(PreviewTimerFactory timerFactory = makeQtPreviewTimer)
        : timerFactory_(std::move(timerFactory)) {}

    // shared: each view showing the key holds a handle; the notifier goes with the last one
    std::shared_ptr<CameraOverlayNotifier> watch(const QString& key);
    bool isAlive(const QString& key) const;

private:
    PreviewTimerFactory timerFactory_;
    std::map<QString, std::weak_ptr<CameraOverlayNotifier>> live_;
};

inline const Provider<CameraOverlayNotifiers> cameraOverlayProvider{
    [](ProviderContainer&) { return std::make_unique<CameraOverlayNotifiers>(); }, "cameraOverlayProvider"};

}  // namespace zv
