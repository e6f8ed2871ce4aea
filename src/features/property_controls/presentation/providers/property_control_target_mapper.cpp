/*
 * Turns the main camera state into the one target the property controls work with, or into none.
 * An unselected state ends at once; otherwise the camera type, or the record present when no type
 * is set, picks the local or the Bralix branch. Each branch fills the common fields and its own
 * sub-target.
 */
#include "features/property_controls/presentation/providers/property_control_target_mapper.h"

namespace zv {

std::optional<CameraPropertyControlTarget> PropertyControlTargetMapper::fromMainCameraState(
    ControlMode mode, const MainCameraState& state) {
    if (state.status != MainCameraSelectionStatus::selected) return std::nullopt;
    // An explicit type wins over the records; with no type set, a local record is tried before a
    // Bralix one.
    if (state.cameraType == CameraType::local || (!state.cameraType && state.localCamera)) {
        if (!state.localCamera || !state.session) return std::nullopt;
        const PreparedLocalCamera& camera = *state.localCamera;
        const LocalCameraCapabilities capabilities = camera.capabilities();
        const bool isMipi = camera.interfaceType() == ZnCameraInterfaceType::mipiCsi2;
        CameraPropertyControlTarget target;
        target.cameraId = camera.devicePath();
        target.displayName = camera.name();
        target.cameraType = CameraType::local;
        // UVC mode needs both the UVC choice and an interface other than MIPI, so a MIPI camera
        // stays false even when the mode is uvc.
        target.isUvcMode = !isMipi && mode == ControlMode::uvc;
        target.isConnected = true;
        target.supportsControls = !capabilities.isUnknownBoot;
        target.capabilities = capabilities.toPropertyCapabilities(!isMipi);
        target.localTarget = LocalCameraPropertyTarget{camera.devicePath(), camera.name(),
                                                       camera.interfaceType(), state.session->id};
        return target;
    }
    if (state.cameraType == CameraType::bralix || state.bralix) {
        if (!state.bralix) return std::nullopt;
        const BralixEntity& camera = *state.bralix;
        CameraPropertyControlTarget target;
        target.cameraId = camera.ip();
        target.displayName = camera.displayName();
        target.cameraType = CameraType::bralix;
        target.isUvcMode = false;
        // Either sign is enough: an initialized camera counts as connected even while
        // isConnected() is false.
        target.isConnected = camera.initialized() || camera.isConnected();
        target.supportsControls = true;
        target.capabilities = camera.capabilities().toPropertyCapabilities();
        target.bralixTarget = BralixPropertyTarget{camera.ip(), camera.port()};
        return target;
    }
    return std::nullopt;
}

}  // namespace zv
