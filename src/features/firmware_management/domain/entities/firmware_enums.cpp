/*
 * Translates the firmware enums to the fixed texts used on the wire and in dialog titles, and
 * reads the MCU type back from text.
 */
#include "features/firmware_management/domain/entities/firmware_enums.h"

namespace zv {

QString firmwareKindWire(FirmwareKind kind) {
    // Whatever is not uvc counts as sensor, so a third kind would need its own branch here and in
    // firmwareKindLabel.
    return kind == FirmwareKind::uvc ? QStringLiteral("uvc") : QStringLiteral("sensor");
}

QString firmwareChannelWire(FirmwareChannel channel) {
    return channel == FirmwareChannel::beta ? QStringLiteral("beta") : QStringLiteral("stable");
}

QString firmwareMcuWire(FirmwareMcuType mcu) {
    switch (mcu) {
        case FirmwareMcuType::ti:
            return QStringLiteral("TI");
        case FirmwareMcuType::nxp:
            return QStringLiteral("NXP");
        case FirmwareMcuType::none:
            break;
    }
    return {};
}

QString firmwareKindLabel(FirmwareKind kind) {
    return kind == FirmwareKind::uvc ? QStringLiteral("UVC") : QStringLiteral("Sensor");
}

FirmwareMcuType FirmwareMcuTypeValue::fromString(const QString& text) {
    // " nxp " becomes "NXP" and matches.
    const QString t = text.trimmed().toUpper();
    if (t == QLatin1String("TI")) return FirmwareMcuType::ti;
    if (t == QLatin1String("NXP")) return FirmwareMcuType::nxp;
    return FirmwareMcuType::none;
}

}  // namespace zv
