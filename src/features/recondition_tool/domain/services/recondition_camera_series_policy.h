#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "features/local_camera/domain/entities/device_type.h"
#include "features/recondition_tool/domain/entities/recondition_firmware.h"

namespace zv {

// Where each series' built-in firmware lives and which pre-flash images it needs. Stateless.
class ReconditionCameraSeriesPolicy {
public:
    static constexpr const char* kFirmwareRoot = "assets/firmware";
    static constexpr const char* kSensorRoot = "assets/firmware/isp_firmware";

    QString bundledUsbFirmwareDirectory(CameraSeries series) const;
    // Trimmed; a colour camera's trailing "-C" (exact case) removed.
    QString normalizeBundledSensorProductName(const QString& name) const;
    QString bundledSensorFirmwareDirectory(const QString& productName,
                                           const std::optional<QString>& mcuSubDir = std::nullopt) const;
    // Empty for HZC; KROA (TI) then KROB for every other series.
    QList<PreFlashFirmwareSeed> preFlashSeeds(CameraSeries series) const;
};

}  // namespace zv
