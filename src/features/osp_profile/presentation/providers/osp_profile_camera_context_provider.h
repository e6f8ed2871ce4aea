#pragma once

#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "features/cross_feature_camera/domain/entities/camera_property_control_target.h"
#include "features/main_camera/domain/entities/main_camera_state.h"
#include "features/main_camera/domain/entities/main_camera_stream_liveness.h"
#include "features/osp_profile/domain/entities/osp_profile_camera_context.h"

namespace zv {

// The on-sensor profile camera of the main camera: none unless a camera is selected and, for a
// local camera, opened in the main session.
std::optional<OspProfileCameraContext> ospProfileCameraContextOf(
    const MainCameraState& state, const std::optional<CameraPropertyControlTarget>& target,
    bool previewStreaming, const MainCameraStreamLiveness& liveness);

class CurrentOspProfileCameraContextNotifier : public StateNotifier<std::optional<OspProfileCameraContext>> {
public:
    CurrentOspProfileCameraContextNotifier(StateNotifier<MainCameraState>& mainCamera,
                                           StateNotifier<std::optional<CameraPropertyControlTarget>>& target,
                                           StateNotifier<bool>& previewStreaming,
                                           StateNotifier<MainCameraStreamLiveness>& liveness);

private:
    void recompute();

    StateNotifier<MainCameraState>& mainCamera_;
    StateNotifier<std::optional<CameraPropertyControlTarget>>& target_;
    StateNotifier<bool>& previewStreaming_;
    StateNotifier<MainCameraStreamLiveness>& liveness_;
};

// Owned by the container for the life of the application. Watches cameraInformationNotifierProvider,
// currentPropertyControlTargetProvider, the preview's streaming status and
// mainCameraStreamLivenessProvider.
extern const Provider<CurrentOspProfileCameraContextNotifier> currentOspProfileCameraContextProvider;

}  // namespace zv
