/*
 * Picks the camera name and sensor id from the local part of a context, trimmed so that blank text
 * counts as missing.
 */
#include "features/os_profile/domain/services/profile_camera_naming_mapper.h"

namespace zv {

QString ProfileCameraNamingMapper::productName(const ProfileCameraContext& context) {
    const LocalProfileCameraContext* local = context.local();
    if (!local) return QString();
    QString name = local->cameraName.trimmed();
    if (!name.isEmpty()) return name;
    QString key = context.deviceKey.trimmed();
    if (!key.isEmpty()) return key;
    // The last resort keeps a local camera's name from being empty, so an empty name means there
    // is no local context.
    return QStringLiteral("productName");
}

std::optional<QString> ProfileCameraNamingMapper::uniqueId(const ProfileCameraContext& context) {
    const LocalProfileCameraContext* local = context.local();
    if (!local || !local->uid) return std::nullopt;
    QString uid = local->uid->trimmed();
    if (uid.isEmpty()) return std::nullopt;
    return uid;
}

}  // namespace zv
