#pragma once

#include "features/os_profile/domain/entities/profile.h"
#include "features/os_profile/domain/entities/profile_camera_context.h"
#include "features/os_profile/domain/entities/untaken_profile_property.h"

namespace zv {

// What one activation did: the context it was asked for, the profile, the context with the
// profile's format as current, whether the preview was restarted for the format, and the values of
// the profile the camera did not take (empty when it took the profile whole).
struct ProfileActivationResult {
    ProfileCameraContext context{};
    CompleteProfile profile{};
    ProfileCameraContext updatedContext{};
    bool previewRestarted = false;
    UntakenProfileProperties untakenProperties{};

    friend bool operator==(const ProfileActivationResult&, const ProfileActivationResult&) = default;
};

}  // namespace zv
