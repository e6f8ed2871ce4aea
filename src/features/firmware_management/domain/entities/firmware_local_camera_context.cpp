/*
 * Turns a prepared camera into the plain value the firmware code passes around, and derives from
 * it the shortened name that FirmwareProductNameResolver hands out.
 */
#include "features/firmware_management/domain/entities/firmware_local_camera_context.h"

#include "core/errors/app_errors.h"
#include "features/local_camera/domain/entities/local_camera.h"

namespace zv {

QString extractSimplifiedFirmwareName(const QString& text) {
    const qsizetype c = text.lastIndexOf(QLatin1String("-C"));
    const qsizetype m = text.lastIndexOf(QLatin1String("-M"));
    // A marker that is not found gives -1, so the larger index is the later marker and is negative
    // only when both are missing.
    const qsizetype at = std::max(c, m);
    if (at < 0) return text;
    // Both markers are two characters long: "AB-C12-M3" has them at 2 and 6, so left(8) gives
    // "AB-C12-M".
    return text.left(at + 2);
}

FirmwareLocalCameraContext FirmwareLocalCameraContext::fromPreparedCamera(const PreparedLocalCamera& camera) {
    FirmwareLocalCameraContext c;
    c.devicePath = camera.devicePath();
    c.deviceName = camera.name();
    c.cameraName = camera.name();
    c.productName = extractSimplifiedFirmwareName(camera.name().trimmed());
    c.interfaceType = camera.interfaceType();
    c.formats = camera.formats();
    c.isUnknownBoot = camera.capabilities().isUnknownBoot;
    // A camera of neither type keeps the empty uid.
    if (const auto* usb = dynamic_cast<const UsbLocalCamera*>(&camera)) c.uid = usb->uid();
    if (const auto* mipi = dynamic_cast<const MipiLocalCamera*>(&camera)) c.uid = mipi->uid();
    return c;
}

QString FirmwareLocalCameraContext::simplifiedDeviceName() const {
    const QString product = productName.trimmed();
    // Cutting an already cut product name again changes nothing.
    return extractSimplifiedFirmwareName(product.isEmpty() ? deviceName.trimmed() : product);
}

QString FirmwareProductNameResolver::resolve(const FirmwareLocalCameraContext& camera) {
    const QString name = camera.simplifiedDeviceName().trimmed();
    if (name.isEmpty()) throw StateError(QStringLiteral("Camera deviceName is empty."));
    return name;
}

}  // namespace zv
