#pragma once

#include "features/local_camera/domain/entities/local_camera_session.h"
#include "features/property_controls/domain/entities/property_operation_target.h"

namespace zv {

// Finds the open session a local property operation may use: only the main camera the target was
// made for, with the same session id and device path.
class LocalPropertySessionResolver {
public:
    virtual ~LocalPropertySessionResolver() = default;
    // Throws PropertySessionException when there is no such session.
    virtual LocalCameraSession resolve(const PropertyOperationTarget& target) const = 0;
};

}  // namespace zv
