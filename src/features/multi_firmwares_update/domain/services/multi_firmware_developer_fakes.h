#pragma once

#include <QList>
#include <QString>

#include "features/firmware_management/domain/entities/firmware_enums.h"
#include "features/firmware_management/domain/entities/firmware_records.h"
#include "features/local_camera/presentation/models/quorbel_discovered_device.h"
#include "features/multi_firmwares_update/domain/entities/multi_firmware_camera_row.h"
#include "zantrisdk/zn_types.h"

namespace zv {

// The demonstration cameras of developer mode: they open nothing, offer made-up versions and are
// only ever flashed in test mode (simulated).
struct MultiFirmwareDeveloperFakes {
    static inline const QString kPathPrefix = QStringLiteral("developer://multi-firmware/fake-");
    static constexpr int kDeviceListSize = 8;
    static constexpr int kHandleBase = 900000;
    // Never contacted: fakes are flashed in test mode only.
    static inline const QString kArtifactBaseUrl = QStringLiteral("https://developer-fake-firmware.invalid");

    struct Camera {
        QString name;
        ZnCameraInterfaceType interfaceType = ZnCameraInterfaceType::unknown;
    };

    static bool isFakeDevicePath(const QString& devicePath);
    static QString devicePath(int number);
    // Entry number mod 6 of the fixed table.
    static Camera camera(int number);
    // The number after the prefix, or the device's discovery index when that is not a number.
    static int number(const QuorbelDiscoveredDevice& device);
    // A list of fewer than 8 devices filled up with fakes 0, 1, 2, ... whose paths it lacks.
    static QList<QuorbelDiscoveredDevice> fillDeviceList(QList<QuorbelDiscoveredDevice> devices);
    // The ready row of a fake, numbered by its discovery index.
    static MultiFirmwareCameraRow row(const QuorbelDiscoveredDevice& device);
    // The made-up file of a fake's target version.
    static FirmwareArtifact artifact(FirmwareKind kind, const QString& version);
};

}  // namespace zv
