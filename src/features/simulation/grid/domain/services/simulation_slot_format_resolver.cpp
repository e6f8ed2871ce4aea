/*
 * Selects on a camera the stream format that the slot's profile asks for. resolveCamera picks the
 * path by the camera's concrete type: a local camera is matched against its own format list, a
 * network camera against the formats held by its slot session. With no profile to apply, the
 * camera comes back unchanged; with a profile that no format matches, a StateError names the
 * wanted format.
 */
#include "features/simulation/grid/domain/services/simulation_slot_format_resolver.h"

#include "core/errors/app_errors.h"
#include "features/os_profile/domain/services/camera_profile_to_local_camera_format_mapper.h"
#include "features/simulation/grid/domain/utils/simulation_camera_identity.h"

namespace zv {

namespace {

// "1920x1080@30 MJPG."
QString simulationProfileFormatText(const CameraProfile& p) {
    return QString::number(p.width) + QStringLiteral("x") + QString::number(p.height) + QStringLiteral("@") +
           QString::number(p.framerate) + QStringLiteral(" ") + p.pixelFormat + QStringLiteral(".");
}

}  // namespace

SimulationCamera SimulationSlotFormatResolver::resolveCamera(const SimulationCamera& camera,
                                                             const SimulationSlotConfig& config,
                                                             const SimulationSlotSession* session) const {
    // An empty camera is handed back as it came, before the casts and the dereferences that
    // follow.
    if (!camera) return camera;
    if (const auto* local = dynamic_cast<const PreparedLocalCamera*>(camera.get())) {
        return resolveLocalCamera(camera, *local, config);
    }
    if (const auto* record = dynamic_cast<const BralixEntity*>(camera.get())) {
        return resolveBralixCamera(camera, *record, config, session);
    }
    // A camera of neither kind passes through unchanged, even when the configuration has a
    // profile.
    return camera;
}

SimulationCamera SimulationSlotFormatResolver::resolveLocalCamera(const SimulationCamera& camera,
                                                                  const PreparedLocalCamera& local,
                                                                  const SimulationSlotConfig& config) const {
    // A configuration of another type that carries no profile is treated like the default, so the
    // profile can be dereferenced below.
    if (config.configType == SimulationConfigType::defaultConfig || !config.profile) return camera;
    const CameraProfile& wanted = config.profile->cameraProfile;
    const std::optional<int> index =
        CameraProfileToLocalCameraFormatMapper::findMatchingLocalCameraFormatIndex(wanted, local.formats());
    if (!index) {
        throw StateError(QStringLiteral("Unable to find a matching local camera format for profile ") +
                         simulationProfileFormatText(wanted));
    }
    // The result is a camera with the matched format selected; the one passed in is const and
    // stays as it was.
    return local.withSelectedFormatIndex(*index);
}

SimulationCamera SimulationSlotFormatResolver::resolveBralixCamera(
    const SimulationCamera& camera, const BralixEntity& record, const SimulationSlotConfig& config,
    const SimulationSlotSession* session) const {
    if (config.configType == SimulationConfigType::defaultConfig || !config.profile) return camera;
    const auto* bralixSession = dynamic_cast<const BralixSimulationSlotSession*>(session);
    // The cast gives null for a missing session or a local one, and both then count as having no
    // formats.
    const QList<BralixStreamFormat> candidates =
        bralixSession != nullptr ? bralixSession->formats() : QList<BralixStreamFormat>{};
    // Tested before the search so that a missing list is reported as such and not as a profile
    // without a match.
    if (candidates.isEmpty()) {
        throw StateError(
            QStringLiteral("Bralix stream formats are unavailable for simulation slot configuration."));
    }
    const CameraProfile& wanted = config.profile->cameraProfile;
    for (const BralixStreamFormat& format : candidates) {
        // Only the camera's names are upper-cased; the profile's text is compared as stored.
        const CameraProfile offered{format.width, format.height, format.framerate, format.format.toUpper()};
        // An offered 1920x1080 at 30 named "mjpg" is compared as "MJPG": it can match a profile
        // storing "MJPG" but not one storing "mjpg". The first match in list order wins.
        if (offered == wanted) {
            BralixEntityChanges changes;
            changes.selectedStreamFormat = format;
            return copyBralixRecord(record, changes);
        }
    }
    // Reached when the whole list was searched in vain; there is no fallback to a nearby format.
    throw StateError(QStringLiteral("Unable to find a matching Bralix stream format for profile ") +
                     simulationProfileFormatText(wanted));
}

}  // namespace zv
