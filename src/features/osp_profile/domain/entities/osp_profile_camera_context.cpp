/*
 * Converts an OSP profile camera context into the one profile activation takes, and derives a
 * default profile name from a camera's UID. Both functions only read the snapshot they are given
 * and branch on whether it holds the local variant.
 */
#include "features/osp_profile/domain/entities/osp_profile_camera_context.h"

#include "features/cross_feature_camera/domain/utils/camera_uid_formatter.h"

namespace zv {

ProfileCameraContext OspProfileCameraContextMapper::toProfileCameraContext(
    const OspProfileCameraContext& context) {
    ProfileCameraContext mapped;
    mapped.id = context.id;
    mapped.cameraDisplayName = context.cameraDisplayName;
    mapped.deviceKey = context.deviceKey;
    mapped.currentFormat = context.currentFormat;
    mapped.supportedFormats = context.supportedFormats;
    mapped.propertyTarget = context.propertyTarget;
    if (const LocalOspProfileCameraContext* local = context.local()) {
        mapped.controlMode = local->controlMode;
        // The session id is not carried over, so the mapped context no longer tells which session
        // it was made in.
        mapped.kind =
            LocalProfileCameraContext{local->devicePath, local->cameraName, local->uid, local->supportsEhdr};
    } else {
        const BralixOspProfileCameraContext* net = context.bralix();
        // A network context has no control mode of its own, so it is fixed here.
        mapped.controlMode = ControlMode::isp;
        mapped.kind = BralixProfileCameraContext{net->ipAddress, net->port, context.isStreaming};
    }
    return mapped;
}

QString OspProfileNamingMapper::defaultProfileNameFor(const std::optional<OspProfileCameraContext>& context) {
    if (!context) return QString();
    if (const LocalOspProfileCameraContext* local = context->local(); local && local->uid) {
        if (const std::optional<QString> suffix = CameraUidFormatter::suffixOrNull(*local->uid)) {
            // An empty suffix falls through to the fallback name, just like a missing one.
            if (!suffix->isEmpty()) return *suffix;
        }
    }
    return kFallbackName;
}

}  // namespace zv
