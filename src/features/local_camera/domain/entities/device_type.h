#pragma once

#include <optional>

#include <QString>

namespace zv {

// What the recondition tool can find on the bus: one of the maker's USB cameras, or a bare USB
// bridge waiting in its boot loader. The order is the one the screen lists them in.
enum class DeviceType {
    quorbelHZC,
    quorbelHZA,
    quorbelHZB,
    quorbelPDAGM2,
    quorbelPDBGM2,
    quorbelPDA3,
    quorbelPDB3,
    fx3,
    fx3Programmer,
    sd3,
};

// The firmware family written to a device.
enum class CameraSeries { hzc, hza, hzb, uvcPda3, uvcPdb3, uvcPdaGm2, uvcPdbGm2 };

struct DeviceTypeX {
    static bool isQuorbelCamera(DeviceType type);
    static bool isBootloaderDevice(DeviceType type);
    // None for the boot-loader devices: their series cannot be read from them.
    static std::optional<CameraSeries> impliedSeries(DeviceType type);
    // Ordered, case-sensitive markers; a name that matches none (the empty one too) is HZC.
    static DeviceType fromDeviceName(const QString& deviceName);
    // The bare member name, e.g. "quorbelHZA".
    static QString name(DeviceType type);
    // "DeviceType.<member>"
    static QString textForm(DeviceType type);
};

struct CameraSeriesX {
    static QString name(CameraSeries series);
    // "CameraSeries.<member>"
    static QString textForm(CameraSeries series);
    // What the series selector shows, e.g. "UVC-PDA-FPD3 / UVC-PDA3".
    static QString displayLabel(CameraSeries series);
    // The catalogue's series key, e.g. "UVC-PDA3".
    static QString catalogueSeriesKey(CameraSeries series);
    // Every series but HZC gets its sensor board pre-flashed first.
    static bool needsSensorPreFlash(CameraSeries series);
};

// The one device a scan settled on.
struct DetectedDevice {
    DeviceType deviceType = DeviceType::quorbelHZC;
    friend bool operator==(const DetectedDevice&, const DetectedDevice&) = default;
};

}  // namespace zv
