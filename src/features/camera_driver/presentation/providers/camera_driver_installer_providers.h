#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "core/state/watched_instance.h"
#include "features/camera_driver/presentation/state/camera_driver_installer_state.h"
#include "features/camera_driver/presentation/view_models/camera_driver_platform_cards.h"

namespace zv {

class CameraDriverDetectionNotifier;
class LoadDriverCatalog;

// The installer dialog's view of the platform detection: loading while it runs, the detected board,
// or "Failed to detect platform." when an error escaped it.
class CameraDriverInstallerStateNotifier : public StateNotifier<CameraDriverInstallerState> {
public:
    explicit CameraDriverInstallerStateNotifier(std::shared_ptr<CameraDriverDetectionNotifier> detection);

private:
    void follow();
    // shared: the detection's auto-dispose handle; detection lives while this state is watched.
    std::shared_ptr<CameraDriverDetectionNotifier> detection_;
};

// Loads both catalogs at once when made and builds the supported-platform cards; a catalog that
// cannot be loaded gives its fallback card.
class CameraDriverPlatformCardsNotifier : public StateNotifier<CameraDriverPlatformCardsState> {
public:
    // Borrows the use case, which the container keeps for the run.
    explicit CameraDriverPlatformCardsNotifier(const LoadDriverCatalog& load);
    // For the load that finishes.
    void finish(CameraDriverPlatformCardsState state) { setState(std::move(state)); }
};

// Hand the states out while the installer dialog watches them: closing the dialog drops them, and
// opening it again detects and loads anew.
class CameraDriverInstallerStateHost {
public:
    explicit CameraDriverInstallerStateHost(ProviderContainer& container) : container_(container) {}
    std::shared_ptr<CameraDriverInstallerStateNotifier> watch();
    bool isAlive() const { return live_.isAlive(); }

private:
    ProviderContainer& container_;
    WatchedInstance<CameraDriverInstallerStateNotifier> live_;
};

class CameraDriverPlatformCardsHost {
public:
    explicit CameraDriverPlatformCardsHost(ProviderContainer& container) : container_(container) {}
    std::shared_ptr<CameraDriverPlatformCardsNotifier> watch();
    bool isAlive() const { return live_.isAlive(); }

private:
    ProviderContainer& container_;
    WatchedInstance<CameraDriverPlatformCardsNotifier> live_;
};

extern const Provider<CameraDriverInstallerStateHost> cameraDriverInstallerStateProvider;
extern const Provider<CameraDriverPlatformCardsHost> cameraDriverSupportedPlatformCardsStateProvider;

}  // namespace zv
