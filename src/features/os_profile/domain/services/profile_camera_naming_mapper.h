#pragma once

#include <optional>

#include <QString>

#include "features/os_profile/domain/entities/profile_camera_context.h"

namespace zv {

// The names a captured profile records of its camera.
class ProfileCameraNamingMapper {
public:
    // A local camera's name, else its key, else "productName"; "" for a network camera.
    static QString productName(const ProfileCameraContext& context);
    // A local camera's trimmed sensor id; none when blank and for a network camera.
    static std::optional<QString> uniqueId(const ProfileCameraContext& context);
};

}  // namespace zv
