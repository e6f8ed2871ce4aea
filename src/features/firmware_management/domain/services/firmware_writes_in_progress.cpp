#include "features/firmware_management/domain/services/firmware_writes_in_progress.h"

namespace zv {

bool firmwareWriteBegins(const FirmwareUpdateEvent& event, FirmwareKind kind) {
    // Both updates report the flash's progress while the image is written.
    if (std::holds_alternative<FirmwareUpdatingEvent>(event)) return true;
    const auto* step = std::get_if<FirmwareUpdatePreparingEvent>(&event);
    if (!step || kind != FirmwareKind::sensor) return false;
    // The sensor's flash erases the old image before its first progress value.
    return step->message == QLatin1String("Cleaning Sensor FW ...") ||
           step->message == QLatin1String("Reset UVC");
}

QString firmwareWriteCameraName(const FirmwareLocalCameraContext& camera) {
    for (const QString& name : {camera.cameraName, camera.deviceName, camera.devicePath}) {
        if (!name.trimmed().isEmpty()) return name.trimmed();
    }
    return QStringLiteral("the camera");
}

}  // namespace zv
