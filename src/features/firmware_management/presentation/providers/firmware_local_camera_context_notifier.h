#pragma once

#include <optional>

#include "core/state/state_notifier.h"
#include "features/firmware_management/domain/entities/firmware_local_camera_context.h"
#include "features/main_camera/domain/entities/main_camera_state.h"

namespace zv {

// The main camera as the firmware panel sees it. Until the application's main camera selection
// drives it, it starts from the main session store; whoever selects a camera sets it.
class FirmwareLocalCameraContextNotifier : public StateNotifier<MainCameraState> {
public:
    explicit FirmwareLocalCameraContextNotifier(MainCameraState initial = {})
        : StateNotifier<MainCameraState>(std::move(initial)) {}

    void setMainCameraState(MainCameraState state) { setState(std::move(state)); }

    // The camera only when the state holds both a local camera and its open main session.
    std::optional<FirmwareLocalCameraContext> camera() const { return cameraOf(state()); }
    static std::optional<FirmwareLocalCameraContext> cameraOf(const MainCameraState& state);
};

// Developer mode as the firmware features see it; the application drives it from its switch.
class FirmwareDeveloperModeNotifier : public StateNotifier<bool> {
public:
    explicit FirmwareDeveloperModeNotifier(bool enabled = false) : StateNotifier<bool>(enabled) {}
    void setEnabled(bool enabled) { setState(enabled); }
};

}  // namespace zv
