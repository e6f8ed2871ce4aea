#pragma once

#include <QString>

namespace zv {

// Which of a camera's two images: the USB bridge (".img") or the sensor/ISP image (".bin").
enum class FirmwareKind { uvc, sensor };

enum class FirmwareChannel { stable, beta };

// The microcontroller variant of a sensor board; some products have one image per variant.
enum class FirmwareMcuType { ti, nxp, none };

// Wire values: "uvc"/"sensor", "stable"/"beta", "TI"/"NXP" (none sends nothing: empty text).
QString firmwareKindWire(FirmwareKind kind);
QString firmwareChannelWire(FirmwareChannel channel);
QString firmwareMcuWire(FirmwareMcuType mcu);
// "UVC" or "Sensor", as dialog titles show the kind.
QString firmwareKindLabel(FirmwareKind kind);

struct FirmwareMcuTypeValue {
    // Trimmed and upper-cased: "TI" gives ti, "NXP" gives nxp, anything else none.
    static FirmwareMcuType fromString(const QString& text);
};

}  // namespace zv
