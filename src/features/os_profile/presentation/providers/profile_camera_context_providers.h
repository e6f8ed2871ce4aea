#pragma once

#include <optional>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "features/cross_feature_camera/domain/entities/camera_property_control_target.h"
#include "features/main_camera/domain/entities/main_camera_state.h"
#include "features/main_camera/domain/entities/main_camera_stream_liveness.h"
#include "features/os_profile/domain/entities/profile_camera_context.h"

namespace zv {

struct PropertyPreviewStreamingStatus;

// The profile camera of a main camera state: none unless a camera is selected and its record is
// there. An incomplete control target counts as none.
std::optional<ProfileCameraContext> profileCameraContextOf(
    const MainCameraState& state, const std::optional<CameraPropertyControlTarget>& target);

// Whether the profile camera streams: the main preview must stream (a streaming network camera
// counts on its own), and the stream must be live for the context's camera.
bool profileStreamingStatusOf(const std::optional<ProfileCameraContext>& context, bool previewStreaming,
                              const MainCameraStreamLiveness& liveness);

class CurrentProfileCameraContextNotifier : public StateNotifier<std::optional<ProfileCameraContext>> {
public:
    CurrentProfileCameraContextNotifier(StateNotifier<MainCameraState>& mainCamera,
                                        StateNotifier<std::optional<CameraPropertyControlTarget>>& target);

private:
    void recompute();

    StateNotifier<MainCameraState>& mainCamera_;
    StateNotifier<std::optional<CameraPropertyControlTarget>>& target_;
};

// Whether the main preview streams and is live for its target. Follows the preview status the
// property controls are fed with; a preview that reports on its own replaces this provider.
class ProfilePreviewStreamingStatusNotifier : public StateNotifier<bool> {
public:
    ProfilePreviewStreamingStatusNotifier() : StateNotifier<bool>(false) {}
    explicit ProfilePreviewStreamingStatusNotifier(
        StateNotifier<PropertyPreviewStreamingStatus>& previewStatus);
    void setStreaming(bool streaming) { setState(streaming); }
};

class CurrentProfileStreamingStatusNotifier : public StateNotifier<bool> {
public:
    CurrentProfileStreamingStatusNotifier(StateNotifier<std::optional<ProfileCameraContext>>& context,
                                          StateNotifier<bool>& previewStreaming,
                                          StateNotifier<MainCameraStreamLiveness>& liveness);

private:
    void recompute();

    StateNotifier<std::optional<ProfileCameraContext>>& context_;
    StateNotifier<bool>& previewStreaming_;
    StateNotifier<MainCameraStreamLiveness>& liveness_;
};

// Each owned by the container for the life of the application and lent by reference.
// Watches cameraInformationNotifierProvider and currentPropertyControlTargetProvider.
extern const Provider<CurrentProfileCameraContextNotifier> currentProfileCameraContextProvider;
extern const Provider<ProfilePreviewStreamingStatusNotifier> profilePreviewStreamingStatusProvider;
// Watches the context, the preview streaming status and mainCameraStreamLivenessProvider.
extern const Provider<CurrentProfileStreamingStatusNotifier> currentProfileStreamingStatusProvider;

}  // namespace zv
