/*
 * Finds the open camera session that a property target refers to, or throws
 * PropertySessionException with the reason. The checks run from the target itself to the store's
 * main session, and each one makes the next step's access valid.
 */
#include "features/property_controls/data/services/local_property_session_resolver_impl.h"

#include "features/local_camera/domain/services/local_camera_main_session_store.h"
#include "features/property_controls/domain/exceptions/property_control_exceptions.h"

namespace zv {

LocalPropertySessionResolverImpl::LocalPropertySessionResolverImpl(const LocalCameraMainSessionStore& store)
    : store_(store) {}

LocalCameraSession LocalPropertySessionResolverImpl::resolve(const PropertyOperationTarget& target) const {
    if (target.cameraType != CameraType::local) {
        throw PropertySessionException(
            QStringLiteral("Property target %1 is not a local camera.").arg(target.cameraId));
    }
    // Both optionals are dereferenced below, so they must be present from here on.
    if (!target.devicePath || !target.sessionId) {
        throw PropertySessionException(
            QStringLiteral("Local property target %1 is missing session data.").arg(target.cameraId));
    }
    const QString& devicePath = *target.devicePath;
    const auto& main = store_.mainLocalSession;
    if (!main) {
        throw PropertySessionException(
            QStringLiteral("No active local camera session is available for %1.").arg(devicePath));
    }
    const LocalCameraSession& session = main->session();
    // Path and id must both agree. A target that still holds id A is refused once the same device
    // path is open under id B, so a stale target cannot act on the newer session.
    if (session.id != *target.sessionId || session.descriptor.devicePath != devicePath) {
        throw PropertySessionException(
            QStringLiteral("Active local camera session does not match %1.").arg(devicePath));
    }
    return session;
}

}  // namespace zv
