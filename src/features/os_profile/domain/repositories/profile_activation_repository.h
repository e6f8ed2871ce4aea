#pragma once

#include <memory>
#include <optional>

#include <qcoro/qcorofwd.h>

#include "features/cross_feature_camera/domain/entities/camera_identity.h"
#include "features/os_profile/domain/entities/profile.h"
#include "features/os_profile/domain/entities/profile_camera_context.h"
#include "features/os_profile/domain/entities/untaken_profile_property.h"

namespace zv {

// Pushes host profiles to a camera and reads and saves its on-sensor profile. The camera is a
// profile camera context, a local camera or a discovered network camera; shared: an immutable
// identity that its holder and the running operation both keep.
class ProfileActivationRepository {
public:
    virtual ~ProfileActivationRepository() = default;

    // localSession lends an open handle that is used instead of finding one. Completes when the
    // camera runs the profile, with the values the profile sets by hand that the camera then does
    // not hold (empty when it took the profile whole).
    virtual QCoro::Task<UntakenProfileProperties> activateProfile(
        std::shared_ptr<const CameraIdentity> camera, CompleteProfile profile,
        std::optional<ProfileLocalSessionContext> localSession) = 0;
    virtual QCoro::Task<CompleteProfile> loadOspProfile(
        std::shared_ptr<const CameraIdentity> camera,
        std::optional<ProfileLocalSessionContext> localSession) = 0;
    // Tells the camera to keep the profile it runs as its on-sensor profile.
    virtual QCoro::Task<void> saveOspProfile(ProfileCameraContext context) = 0;
};

}  // namespace zv
