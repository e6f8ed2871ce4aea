#pragma once

#include <optional>

#include <QString>

#include "core/di/provider_container.h"
#include "core/state/state_notifier.h"
#include "features/cross_feature_camera/domain/entities/camera_property_control_target.h"
#include "features/main_camera/domain/entities/main_camera_state.h"
#include "features/property_controls/domain/entities/control_mode.h"

namespace zv {

// The control mode the panel shows; its writers (the panel's UVC/ISP toggle, a profile
// activation) replace it.
class PropertyControlModeNotifier : public StateNotifier<ControlMode> {
public:
    explicit PropertyControlModeNotifier(ControlMode initial = ControlMode::isp)
        : StateNotifier<ControlMode>(initial) {}
    void setMode(ControlMode mode) { setState(mode); }
};

// The main camera state as the property controls follow it. The application's main camera
// selection drives it; until it does, no camera is selected.
class PropertyControlMainCameraNotifier : public StateNotifier<MainCameraState> {
public:
    explicit PropertyControlMainCameraNotifier(MainCameraState initial = {})
        : StateNotifier<MainCameraState>(std::move(initial)) {}
    void setMainCameraState(MainCameraState state) { setState(std::move(state)); }
};

// What the main preview streams, as far as the property controls need it: the kind and id
// (device path or address) of its target, and whether it streams live.
struct PropertyPreviewStreamingStatus {
    std::optional<CameraType> targetType{};
    QString targetId{};
    bool isStreaming = false;

    friend bool operator==(const PropertyPreviewStreamingStatus&,
                           const PropertyPreviewStreamingStatus&) = default;
};

// Fed by the main preview; not streaming until the preview reports otherwise.
class PropertyPreviewStreamingStatusNotifier : public StateNotifier<PropertyPreviewStreamingStatus> {
public:
    PropertyPreviewStreamingStatusNotifier() : StateNotifier<PropertyPreviewStreamingStatus>({}) {}
    void setStatus(PropertyPreviewStreamingStatus status) { setState(std::move(status)); }
};

// The current control target: the main camera state mapped with the control mode.
class CurrentPropertyControlTargetNotifier
    : public StateNotifier<std::optional<CameraPropertyControlTarget>> {
public:
    CurrentPropertyControlTargetNotifier(PropertyControlMainCameraNotifier& mainCamera,
                                         PropertyControlModeNotifier& mode);

private:
    void recompute();

    PropertyControlMainCameraNotifier& mainCamera_;
    PropertyControlModeNotifier& mode_;
};

// Whether the camera of the current control target is the one the main preview streams.
bool isPropertyTargetStreaming(const std::optional<CameraPropertyControlTarget>& target,
                               const PropertyPreviewStreamingStatus& preview);

class PropertyTargetStreamingNotifier : public StateNotifier<bool> {
public:
    PropertyTargetStreamingNotifier(CurrentPropertyControlTargetNotifier& target,
                                    PropertyPreviewStreamingStatusNotifier& preview);

private:
    void recompute();

    CurrentPropertyControlTargetNotifier& target_;
    PropertyPreviewStreamingStatusNotifier& preview_;
};

// Owned by the container for the life of the application and lent by reference; the mode starts isp.
extern const Provider<PropertyControlModeNotifier> propertyControlModeProvider;
extern const Provider<PropertyControlMainCameraNotifier> propertyControlMainCameraProvider;
extern const Provider<PropertyPreviewStreamingStatusNotifier> propertyPreviewStreamingStatusProvider;
extern const Provider<CurrentPropertyControlTargetNotifier> currentPropertyControlTargetProvider;
extern const Provider<PropertyTargetStreamingNotifier> isCurrentPropertyTargetStreamingProvider;

}  // namespace zv
