#pragma once

#include <optional>

#include <QString>

#include "features/firmware_management/domain/entities/firmware_local_camera_context.h"

namespace zv {

struct SensorFirmwareUpdatePolicy {
    // The UVC bridge version whose sensor update needs no bridge reset afterwards.
    static constexpr const char* kNoResetUvcVersion = "23.12.01";
    // True for a USB camera whose trimmed UVC version is not kNoResetUvcVersion.
    static bool shouldResetUvc(const FirmwareLocalCameraContext& camera,
                               const std::optional<QString>& uvcVersion);
};

}  // namespace zv
