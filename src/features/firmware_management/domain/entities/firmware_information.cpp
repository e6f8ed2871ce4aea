/*
 * Chooses which firmware version rows a camera gets from the interface it is connected by.
 */
#include "features/firmware_management/domain/entities/firmware_information.h"

namespace zv {

QList<FirmwareRowPolicy> FirmwareCameraPolicy::rowsFor(ZnCameraInterfaceType interfaceType) const {
    switch (interfaceType) {
        case ZnCameraInterfaceType::mipiCsi2:
            return {{FirmwareKind::sensor, QStringLiteral("Sensor Version")}};
        case ZnCameraInterfaceType::usb:
            return {{FirmwareKind::uvc, QStringLiteral("UVC Version")},
                    {FirmwareKind::sensor, QStringLiteral("Sensor Version")}};
        // These interfaces get an empty list, so callers must cope with a camera that has no
        // firmware rows.
        case ZnCameraInterfaceType::ethernet:
        case ZnCameraInterfaceType::unknown:
            break;
    }
    return {};
}

}  // namespace zv
