#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "core/state/watched_instance.h"
#include "features/camera_preview/domain/entities/camera_preview_target.h"

namespace zv {

class CameraPreviewNotifier;
struct CameraPreviewState;

// What the preview panel draws from the preview's state.
struct CameraPreviewViewModel {
    std::optional<CameraPreviewTarget> target{};
    bool isStreaming = false;
    bool isLoading = false;
    std::optional<QString> bralixRtspUrl{};
    int bralixPlayerGeneration = 0;

    static CameraPreviewViewModel from(const CameraPreviewState& state);

    friend bool operator==(const CameraPreviewViewModel&, const CameraPreviewViewModel&) = default;
};

// Follows the preview notifier; its listeners hear only of changes the panel draws (not of the
// frame rate, for instance).
class CameraPreviewViewModelNotifier : public StateNotifier<CameraPreviewViewModel> {
public:
    // Follows the preview for as long as both exist.
    explicit CameraPreviewViewModelNotifier(CameraPreviewNotifier& preview);
};

// The view model lives while a view holds a handle from `watch`.
class CameraPreviewViewModelHost {
public:
    explicit CameraPreviewViewModelHost(ProviderContainer& container) : container_(container) {}

    // shared: each view drawing it holds a handle; the view model goes with the last one
    std::shared_ptr<CameraPreviewViewModelNotifier> watch();
    bool isAlive() const { return live_.isAlive(); }

private:
    ProviderContainer& container_;
    WatchedInstance<CameraPreviewViewModelNotifier> live_;
};

inline const Provider<CameraPreviewViewModelHost> cameraPreviewViewModelProvider{
    [](ProviderContainer& c) { return std::make_unique<CameraPreviewViewModelHost>(c); },
    "cameraPreviewViewModelProvider"};

}  // namespace zv
