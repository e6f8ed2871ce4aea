/*
 * Flattens a camera property target into the record one property operation works with, choosing
 * the control mode on the way and throwing when the part belonging to the camera type is absent.
 */
#include "features/property_controls/domain/entities/property_operation_target.h"

#include "core/errors/app_errors.h"

namespace zv {

PropertyOperationTarget PropertyOperationTarget::fromPropertyTarget(
    const CameraPropertyControlTarget& target) {
    PropertyOperationTarget out;
    out.cameraId = target.cameraId;
    out.displayName = target.displayName;
    out.cameraType = target.cameraType;
    // Type and part must both match: a local camera carrying only a bralixTarget falls through to
    // the throw.
    if (target.cameraType == CameraType::local && target.localTarget) {
        out.devicePath = target.localTarget->devicePath;
        out.deviceName = target.localTarget->name;
        out.sessionId = target.localTarget->sessionId;
        out.controlMode = target.isUvcMode ? ControlMode::uvc : ControlMode::isp;
        return out;
    }
    if (target.cameraType == CameraType::bralix && target.bralixTarget) {
        out.bralixTarget = target.bralixTarget;
        out.controlMode = ControlMode::isp;
        return out;
    }
    throw StateError(QStringLiteral("Property target %1 is incomplete.").arg(target.cameraId));
}

}  // namespace zv
