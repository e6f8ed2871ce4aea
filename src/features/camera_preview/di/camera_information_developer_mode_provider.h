#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"

namespace zv {

// Developer mode as the camera information panel sees it; off on its own. The application feeds it
// from its developer-mode switch.
class CameraInformationDeveloperModeNotifier : public StateNotifier<bool> {
public:
    explicit CameraInformationDeveloperModeNotifier(bool enabled = false) : StateNotifier<bool>(enabled) {}
    void setEnabled(bool enabled) { setState(enabled); }
};

inline const Provider<CameraInformationDeveloperModeNotifier> cameraInformationDeveloperModeProvider{
    [](ProviderContainer&) { return std::make_unique<CameraInformationDeveloperModeNotifier>(); },
    "cameraInformationDeveloperModeProvider"};

}  // namespace zv
