/*
 * Maps a device name to a device type, a device type to the series it implies, and both enums to
 * fixed texts. The steps chain: fromDeviceName gives a type, impliedSeries turns that into a
 * series or nothing, and the series gives its label, its catalogue key and its pre-flash answer.
 * Nothing here keeps state beyond one constant marker table, so the calls need no order. The enum
 * switches have no default label, which lets a compiler warn about a member that a switch misses.
 */
#include "features/local_camera/domain/entities/device_type.h"

#include <QLatin1String>

namespace zv {

// Defined as the complement of the boot-loader test, so a new DeviceType member counts as a camera
// until isBootloaderDevice lists it.
bool DeviceTypeX::isQuorbelCamera(DeviceType type) { return !isBootloaderDevice(type); }

bool DeviceTypeX::isBootloaderDevice(DeviceType type) {
    return type == DeviceType::fx3 || type == DeviceType::fx3Programmer || type == DeviceType::sd3;
}

std::optional<CameraSeries> DeviceTypeX::impliedSeries(DeviceType type) {
    switch (type) {
        case DeviceType::quorbelHZC:
            return CameraSeries::hzc;
        case DeviceType::quorbelHZA:
            return CameraSeries::hza;
        case DeviceType::quorbelHZB:
            return CameraSeries::hzb;
        case DeviceType::quorbelPDAGM2:
            return CameraSeries::uvcPdaGm2;
        case DeviceType::quorbelPDBGM2:
            return CameraSeries::uvcPdbGm2;
        case DeviceType::quorbelPDA3:
            return CameraSeries::uvcPda3;
        case DeviceType::quorbelPDB3:
            return CameraSeries::uvcPdb3;
        case DeviceType::fx3:
        case DeviceType::fx3Programmer:
        case DeviceType::sd3:
            return std::nullopt;
    }
    // Reached only by a value outside the enum, such as a bad cast; it then reads like a device
    // without a known series.
    return std::nullopt;
}

DeviceType DeviceTypeX::fromDeviceName(const QString& deviceName) {
    // PDB before PDA and GM2 before the plain markers: "UVC-PDB-GM2-..." must not read as PDB3.
    struct Marker {
        const char* text;
        DeviceType type;
    };
    // The first matching row wins, so a marker that contains another must stand above it.
    // "UVC-PDB-GM2-1CAM" stops at "UVC-PDB-GM2"; were "UVC-PDB" higher up, it would come out as
    // PDB3. The short "UVC-PDB" and "UVC-PDA" rows catch names such as "UVC-PDB-FPD3", which hold
    // no "PDB3".
    static const Marker kMarkers[] = {
        {"PDB_GM2", DeviceType::quorbelPDBGM2},
        {"UVC-PDB-GM2", DeviceType::quorbelPDBGM2},
        {"PDB3", DeviceType::quorbelPDB3},
        {"UVC-PDB3", DeviceType::quorbelPDB3},
        {"UVC-PDB", DeviceType::quorbelPDB3},
        {"PDA_GM2", DeviceType::quorbelPDAGM2},
        {"UVC-PDA-GM2", DeviceType::quorbelPDAGM2},
        {"PDA3", DeviceType::quorbelPDA3},
        {"UVC-PDA3", DeviceType::quorbelPDA3},
        {"UVC-PDA", DeviceType::quorbelPDA3},
        {"HZA", DeviceType::quorbelHZA},
        {"HZB", DeviceType::quorbelHZB},
    };
    for (const Marker& m : kMarkers) {
        // The marker may stand anywhere in the name, not just at its start.
        if (deviceName.contains(QLatin1String(m.text), Qt::CaseSensitive)) return m.type;
    }
    // No marker stands for HZC, so callers cannot tell a real HZC from an unrecognised name; "hza"
    // in lower case ends here too. The boot-loader types are never returned by this function.
    return DeviceType::quorbelHZC;
}

QString DeviceTypeX::name(DeviceType type) {
    switch (type) {
        case DeviceType::quorbelHZC:
            return QStringLiteral("quorbelHZC");
        case DeviceType::quorbelHZA:
            return QStringLiteral("quorbelHZA");
        case DeviceType::quorbelHZB:
            return QStringLiteral("quorbelHZB");
        case DeviceType::quorbelPDAGM2:
            return QStringLiteral("quorbelPDAGM2");
        case DeviceType::quorbelPDBGM2:
            return QStringLiteral("quorbelPDBGM2");
        case DeviceType::quorbelPDA3:
            return QStringLiteral("quorbelPDA3");
        case DeviceType::quorbelPDB3:
            return QStringLiteral("quorbelPDB3");
        case DeviceType::fx3:
            return QStringLiteral("fx3");
        case DeviceType::fx3Programmer:
            return QStringLiteral("fx3Programmer");
        case DeviceType::sd3:
            return QStringLiteral("sd3");
    }
    return {};
}

// Built on name(), so a value outside the enum gives just "DeviceType." with nothing after the
// dot.
QString DeviceTypeX::textForm(DeviceType type) { return QStringLiteral("DeviceType.") + name(type); }

QString CameraSeriesX::name(CameraSeries series) {
    switch (series) {
        case CameraSeries::hzc:
            return QStringLiteral("hzc");
        case CameraSeries::hza:
            return QStringLiteral("hza");
        case CameraSeries::hzb:
            return QStringLiteral("hzb");
        case CameraSeries::uvcPda3:
            return QStringLiteral("uvcPda3");
        case CameraSeries::uvcPdb3:
            return QStringLiteral("uvcPdb3");
        case CameraSeries::uvcPdaGm2:
            return QStringLiteral("uvcPdaGm2");
        case CameraSeries::uvcPdbGm2:
            return QStringLiteral("uvcPdbGm2");
    }
    return {};
}

QString CameraSeriesX::textForm(CameraSeries series) {
    return QStringLiteral("CameraSeries.") + name(series);
}

QString CameraSeriesX::displayLabel(CameraSeries series) {
    switch (series) {
        case CameraSeries::hzc:
            return QStringLiteral("HZC");
        case CameraSeries::hza:
            return QStringLiteral("HZA");
        case CameraSeries::hzb:
            return QStringLiteral("HZB");
        case CameraSeries::uvcPda3:
            return QStringLiteral("UVC-PDA-FPD3 / UVC-PDA3");
        case CameraSeries::uvcPdb3:
            return QStringLiteral("UVC-PDB-FPD3 / UVC-PDB3");
        case CameraSeries::uvcPdaGm2:
            return QStringLiteral("UVC-PDA-GM2-1CAM / UVC-PDA-GM2");
        case CameraSeries::uvcPdbGm2:
            return QStringLiteral("UVC-PDB-GM2-1CAM / UVC-PDB-GM2");
    }
    return {};
}

// For the UVC series the key is only the second half of the display label: uvcPda3 shows
// "UVC-PDA-FPD3 / UVC-PDA3" but has the key "UVC-PDA3". The two texts are therefore not
// interchangeable, although they agree for HZC, HZA and HZB.
QString CameraSeriesX::catalogueSeriesKey(CameraSeries series) {
    switch (series) {
        case CameraSeries::hzc:
            return QStringLiteral("HZC");
        case CameraSeries::hza:
            return QStringLiteral("HZA");
        case CameraSeries::hzb:
            return QStringLiteral("HZB");
        case CameraSeries::uvcPda3:
            return QStringLiteral("UVC-PDA3");
        case CameraSeries::uvcPdb3:
            return QStringLiteral("UVC-PDB3");
        case CameraSeries::uvcPdaGm2:
            return QStringLiteral("UVC-PDA-GM2");
        case CameraSeries::uvcPdbGm2:
            return QStringLiteral("UVC-PDB-GM2");
    }
    return {};
}

// Written as an exclusion, so a newly added series is pre-flashed unless it is exempted here.
bool CameraSeriesX::needsSensorPreFlash(CameraSeries series) { return series != CameraSeries::hzc; }

}  // namespace zv
