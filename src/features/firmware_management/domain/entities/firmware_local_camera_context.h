#pragma once

#include <QList>
#include <QString>

#include "features/local_camera/domain/entities/local_camera_format_entity.h"
#include "zantrisdk/zn_types.h"

namespace zv {

class PreparedLocalCamera;

// A local camera as the firmware features see it.
struct FirmwareLocalCameraContext {
    QString devicePath;  // the key of its open SDK handle
    QString deviceName;  // picks the sensor version method; fallback of the product name
    QString cameraName;
    QString productName;
    ZnCameraInterfaceType interfaceType = ZnCameraInterfaceType::unknown;
    QList<LocalCameraFormatEntity> formats;
    bool isUnknownBoot = false;
    // The camera's unique id (its sensor fuse id, upper case) read when it was prepared; empty when
    // it has none. Two cameras of one name are told apart by it before a flash.
    QString uid;

    static FirmwareLocalCameraContext fromPreparedCamera(const PreparedLocalCamera& camera);
    // The cut of the trimmed product name, or of the trimmed device name when that is empty.
    QString simplifiedDeviceName() const;

    friend bool operator==(const FirmwareLocalCameraContext&, const FirmwareLocalCameraContext&) = default;
};

// The text cut right after its last "-C" or "-M" (whichever comes later); unchanged without either.
QString extractSimplifiedFirmwareName(const QString& text);

struct FirmwareProductNameResolver {
    // Throws StateError "Camera deviceName is empty." when nothing is left.
    static QString resolve(const FirmwareLocalCameraContext& camera);
};

}  // namespace zv
