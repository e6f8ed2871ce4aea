#pragma once

#include "features/camera_driver/domain/entities/driver_environment.h"
#include "features/camera_driver/domain/entities/driver_resolution_selection.h"

namespace zv {

// What the developer-mode demonstration installer is run for.
struct OnlineDriverDemoInstallRequest {
    DriverEnvironment environment;
    DriverResolutionSelection selection;
    bool operator==(const OnlineDriverDemoInstallRequest&) const = default;
};

}  // namespace zv
