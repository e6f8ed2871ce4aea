/*
 * Converts the main camera's state into a firmware camera context, giving nothing while the local
 * camera or its session is absent.
 */
#include "features/firmware_management/presentation/providers/firmware_local_camera_context_notifier.h"

namespace zv {

std::optional<FirmwareLocalCameraContext> FirmwareLocalCameraContextNotifier::cameraOf(
    const MainCameraState& state) {
    if (!state.localCamera || !state.session) return std::nullopt;
    return FirmwareLocalCameraContext::fromPreparedCamera(*state.localCamera);
}

}  // namespace zv
