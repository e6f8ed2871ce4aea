/*
 * Answers from the main session as it is at the call: no session, or one on another device path,
 * gives no handle.
 */
#include "features/firmware_management/domain/services/firmware_camera_handle_resolver.h"

#include "features/local_camera/domain/services/local_camera_main_session_store.h"

namespace zv {

std::optional<ZnCameraHandle> MainFirmwareCameraHandleResolver::getActiveHandle(
    const QString& devicePath) const {
    const auto& main = store_.mainLocalSession;
    if (!main || main->session().descriptor.devicePath != devicePath) return std::nullopt;
    return main->session().handle;
}

}  // namespace zv
