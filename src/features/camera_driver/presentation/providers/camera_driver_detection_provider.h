#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "features/camera_driver/domain/entities/camera_driver_detection.h"

namespace zv {

class CameraDriverDeveloperModeNotifier;
class DetectCameraDriverPlatform;

// The developer-mode choices of the installer dialog; not stored.
class CameraDriverDemoPlatformNotifier : public StateNotifier<CameraDriverDemoPlatform> {
public:
    CameraDriverDemoPlatformNotifier() : StateNotifier(CameraDriverDemoPlatform::autoDetect) {}
    void set(CameraDriverDemoPlatform platform) { setState(platform); }
};
class RaspberryPiDriverDemoBoardFamilyNotifier : public StateNotifier<RaspberryPiBoardFamily> {
public:
    RaspberryPiDriverDemoBoardFamilyNotifier() : StateNotifier(RaspberryPiBoardFamily::pi5) {}
    void set(RaspberryPiBoardFamily family) { setState(family); }
};
// Owned by the container; the detection and the dialog that sets them borrow them.
extern const Provider<CameraDriverDemoPlatformNotifier> cameraDriverDemoPlatformProvider;
extern const Provider<RaspberryPiDriverDemoBoardFamilyNotifier> raspberryPiDriverDemoBoardFamilyProvider;

// Detecting, a result, or an error that escaped the detection.
struct CameraDriverDetectionState {
    bool loading = true;
    std::optional<CameraDriverDetectionResult> result;
    std::optional<QString> error;
};

// Runs the detection at once and again whenever developer mode, the demo platform or the demo board
// family changes; only the newest run's answer counts.
class CameraDriverDetectionNotifier : public ReplacingStateNotifier<CameraDriverDetectionState> {
public:
    CameraDriverDetectionNotifier(const DetectCameraDriverPlatform& detect,
                                  CameraDriverDeveloperModeNotifier& developerMode,
                                  CameraDriverDemoPlatformNotifier& demoPlatform,
                                  RaspberryPiDriverDemoBoardFamilyNotifier& demoBoardFamily);

    void refresh();
    // For the detection run that finishes.
    void finish(int run, CameraDriverDetectionState state);

private:
    const DetectCameraDriverPlatform& detect_;
    // The container's, for the run.
    CameraDriverDeveloperModeNotifier& developerMode_;
    CameraDriverDemoPlatformNotifier& demoPlatform_;
    RaspberryPiDriverDemoBoardFamilyNotifier& demoBoardFamily_;
    int run_ = 0;
};

// Hands out the detection while the installer dialog watches it; the last handle dropped drops the
// result, and the next watch detects again.
class CameraDriverDetectionHost {
public:
    explicit CameraDriverDetectionHost(ProviderContainer& container) : container_(container) {}
    std::shared_ptr<CameraDriverDetectionNotifier> watch();
    bool isAlive() const { return !live_.expired(); }

private:
    ProviderContainer& container_;
    std::weak_ptr<CameraDriverDetectionNotifier> live_;
};

extern const Provider<CameraDriverDetectionHost> cameraDriverDetectionProvider;

}  // namespace zv
