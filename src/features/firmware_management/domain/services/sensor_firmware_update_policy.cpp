/*
 * Decides whether a USB camera's sensor update ends with a UVC reset; a missing version counts as
 * one that needs it.
 */
#include "features/firmware_management/domain/services/sensor_firmware_update_policy.h"

namespace zv {

bool SensorFirmwareUpdatePolicy::shouldResetUvc(const FirmwareLocalCameraContext& camera,
                                                const std::optional<QString>& uvcVersion) {
    if (camera.interfaceType != ZnCameraInterfaceType::usb) return false;
    return uvcVersion.value_or(QString()).trimmed() != QLatin1String(kNoResetUvcVersion);
}

}  // namespace zv
