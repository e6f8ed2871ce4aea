/*
 * Maps a camera series or a product name to the asset folder of its built-in firmware, and lists
 * the images to try before the final sensor image. The results depend on the arguments alone; no
 * method here checks that a folder exists.
 */
#include "features/recondition_tool/domain/services/recondition_camera_series_policy.h"

namespace zv {

// Series that share a bridge image share a folder. A value that no case names ends in the empty
// string below, so an empty result means no folder.
QString ReconditionCameraSeriesPolicy::bundledUsbFirmwareDirectory(CameraSeries series) const {
    switch (series) {
        case CameraSeries::hzc:
            return QStringLiteral("assets/firmware/uvc_firmware");
        case CameraSeries::hza:
        case CameraSeries::hzb:
            return QStringLiteral("assets/firmware/uvc_kroa_firmware");
        case CameraSeries::uvcPda3:
        case CameraSeries::uvcPdb3:
            return QStringLiteral("assets/firmware/uvc_pda_firmware");
        case CameraSeries::uvcPdaGm2:
        case CameraSeries::uvcPdbGm2:
            return QStringLiteral("assets/firmware/uvc_pda_gm2_firmware");
    }
    return {};
}

// Trimming comes first, or a trailing space would hide the suffix: " X1-C " becomes "X1", while
// "X1-c" stays as it is.
QString ReconditionCameraSeriesPolicy::normalizeBundledSensorProductName(const QString& name) const {
    QString trimmed = name.trimmed();
    if (trimmed.endsWith(QLatin1String("-C"), Qt::CaseSensitive)) trimmed.chop(2);
    return trimmed;
}

// For "X1-C" with "TI" this gives "assets/firmware/isp_firmware/X1/TI"; without an MCU folder the
// path ends at "X1".
QString ReconditionCameraSeriesPolicy::bundledSensorFirmwareDirectory(
    const QString& productName, const std::optional<QString>& mcuSubDir) const {
    QString dir =
        QLatin1String(kSensorRoot) + QLatin1Char('/') + normalizeBundledSensorProductName(productName);
    if (mcuSubDir) dir += QLatin1Char('/') + *mcuSubDir;
    return dir;
}

QList<PreFlashFirmwareSeed> ReconditionCameraSeriesPolicy::preFlashSeeds(CameraSeries series) const {
    if (!CameraSeriesX::needsSensorPreFlash(series)) return {};
    return {
        {QStringLiteral("KROA-AR0144-C"), QStringLiteral("KROA-AR0144"), QStringLiteral("TI")},
        {QStringLiteral("KROB-AR0144-C"), QStringLiteral("KROB-AR0144"), std::nullopt},
    };
}

}  // namespace zv
