/*
 * Turns the main camera state into the target the preview shows, or into nothing when the state
 * does not describe one. The public method checks the selection and hands over to the helper for
 * the camera's type, which checks its own record before reading from it. Works on its argument
 * alone and starts no stream.
 */
#include "features/camera_preview/domain/mappers/camera_preview_target_mapper.h"

namespace zv {

std::optional<CameraPreviewTarget> CameraPreviewTargetMapper::fromMainCameraState(
    const MainCameraState& state) {
    // The switch dereferences cameraType, so an empty one has to leave here, even with the status
    // at selected.
    if (state.status != MainCameraSelectionStatus::selected || !state.cameraType) return std::nullopt;
    switch (*state.cameraType) {
        case CameraType::local:
            return _localTargetFromMainState(state);
        case CameraType::bralix:
            return _bralixTargetFromMainState(state);
    }
    // Reached only by a type value that neither case names.
    return std::nullopt;
}

std::optional<CameraPreviewTarget> CameraPreviewTargetMapper::_localTargetFromMainState(
    const MainCameraState& state) {
    if (!state.localCamera) return std::nullopt;
    const std::optional<LocalCameraFormatEntity> format = state.localCamera->selectedFormat();
    if (!format) return std::nullopt;
    const QString& path = state.localCamera->devicePath();
    return LocalCameraPreviewTarget{
        .id = path,
        .displayName = state.localCamera->name(),
        .cameraType = CameraType::local,
        .devicePath = path,
        .streamKey = LocalCameraStreamKey::main(path),
        .width = format->width,
        .height = format->height,
        .pixelFormat = static_cast<int>(format->format),
    };
}

std::optional<CameraPreviewTarget> CameraPreviewTargetMapper::_bralixTargetFromMainState(
    const MainCameraState& state) {
    if (!state.bralix) return std::nullopt;
    const BralixEntity& camera = *state.bralix;
    // A camera without a stream status still gives a target, with an empty rtspUrl; the stream
    // coordinator fills the address in from the status its start returns.
    std::optional<QString> rtspUrl;
    if (camera.streamStatus()) rtspUrl = camera.streamStatus()->rtspUrl;
    return BralixPreviewTarget{
        .id = camera.ip(),
        .displayName = camera.displayName(),
        .cameraType = CameraType::bralix,
        .ip = camera.ip(),
        .port = camera.port(),
        .rtspUrl = rtspUrl,
    };
}

}  // namespace zv
