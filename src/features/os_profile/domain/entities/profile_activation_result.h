#pragma once

#include "features/os_profile/domain/entities/profile.h"
#include "features/os_profile/domain/entities/profile_camera_context.h"

namespace zv {

// What one activation did: the context it was asked for, the profile, the context with the
// profile's format as current, and whether the preview was restarted for the format.
struct ProfileActivationResult {
    ProfileCameraContext context{};
    CompleteProfile profile{};
    ProfileCameraContext updatedContext{};
    bool previewRestarted = false;

    friend bool operator==(const ProfileActivationResult&, const ProfileActivationResult&) = default;
};

}  // namespace zv
