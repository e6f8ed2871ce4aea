/*
 * Answers who holds a camera at the moment of the call: the composite asks its resolvers for an
 * open handle, and the guard compares a path with the main preview's camera.
 */
#include "features/multi_firmwares_update/domain/services/multi_firmware_session_store.h"

#include "features/local_camera/domain/services/local_camera_main_session_store.h"

namespace zv {

std::optional<ZnCameraHandle> CompositeFirmwareCameraHandleResolver::getActiveHandle(
    const QString& devicePath) const {
    // The list order is the priority: once a resolver has a handle, those after it are not asked.
    for (const auto& resolver : resolvers_) {
        if (auto handle = resolver->getActiveHandle(devicePath)) return handle;
    }
    return std::nullopt;
}

bool MainSessionMultiFirmwareCameraAvailabilityGuard::isOwnedByMainSession(const QString& devicePath) const {
    const auto& main = store_.mainLocalSession;
    return main && main->session().descriptor.devicePath == devicePath;
}

std::optional<FirmwareLocalCameraContext>
MainSessionMultiFirmwareCameraAvailabilityGuard::mainSessionCameraContext(const QString& devicePath) const {
    // This also makes sure that a main session exists, which the dereference below relies on.
    if (!isOwnedByMainSession(devicePath)) return std::nullopt;
    return FirmwareLocalCameraContext::fromPreparedCamera(store_.mainLocalSession->camera());
}

}  // namespace zv
