#pragma once

#include <optional>

#include <QString>

#include "features/camera_driver/domain/entities/online_driver_family.h"

namespace zv {

// What the registry is asked to resolve: the chosen category and model (NVIDIA), the chosen driver
// option, and the adapter (Raspberry Pi).
struct DriverResolutionSelection {
    OnlineDriverFamily family = OnlineDriverFamily::nvidia;
    std::optional<QString> categoryId;
    std::optional<QString> platformModelId;
    std::optional<QString> driverProfileId;
    std::optional<QString> interfaceType;
    std::optional<QString> cameraModule;
    std::optional<QString> adapter;
    bool operator==(const DriverResolutionSelection&) const = default;
};

}  // namespace zv
